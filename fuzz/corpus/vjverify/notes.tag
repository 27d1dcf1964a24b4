Field notes of the Saltmarsh Point reserve, book one.
Written for the KX sample database.

{TITLE}Spring tide count of waders
{SITE}North Dunes
{YEAR}1987
{OBSERVER}M. Okafor
{NOTES}
A clear morning with a light westerly wind. The flock
lifted twice when a kestrel hunted along the bank, then
settled on the mud below the sluice.

   Follow-up visit planned for the next spring tide.
{LOG}
Dunlin                340
Redshank               56
Curlew                 12
{EOR}
{TITLE}First swallows over the reed bed
{SITE}Lantern Flats
{YEAR}1992
{OBSERVER}E. Mwangi
{OBSERVER}M. Okafor
{NOTES}
Three birds hawking low over the water at dusk, joined by
a fourth before dark. Midges were thick over the channel.
{LOG}
Swallow                 4
Sand martin             2
{EOR}
{TITLE}Storm damage to the boardwalk
{SITE}Reed Bed East
{YEAR}1990
{OBSERVER}S. Varga
{NOTES}
The night gale lifted two sections of the boardwalk and
left them in the reeds. Shingle has been thrown well above
the usual strand line.
{LOG}
Boards lost            14
Posts leaning           6
{EOR}
{TITLE}Otter tracks below the tide gate
{SITE}Heron Creek
{YEAR}1988
{OBSERVER}T. Brannagh
{NOTES}
Fresh prints in soft mud, five toes clear, with a drag
mark from the tail. Spraint on the flat stone by the
outfall.

   Follow-up visit planned for the next spring tide.
{LOG}
Prints                 23
Spraint sites           2
{EOR}
