{TITLE}Seal hauled out on the spit (repeat visit)
{SITE}Reed Bed East
{YEAR}1993
{OBSERVER}M. Okafor
{NOTES}
A young grey seal rested on the sand at low water and
slipped back into the channel when the tide turned. No
sign of injury.

   Follow-up visit planned for the next spring tide.
{LOG}
Grey seal               1
{EOR}
{TITLE}Moth trap by the warden's hut (repeat visit)
{SITE}Heron Creek
{YEAR}1991
{OBSERVER}E. Mwangi
{NOTES}
Warm, still night with a half moon. The trap ran from dusk
to two in the morning; most moths were released at the
hedge.
{EOR}
{TITLE}Water level in the freshwater scrape (repeat visit)
{SITE}Crab Pool
{YEAR}1989
{OBSERVER}S. Varga
{NOTES}
Level dropped a hand's width since the last reading. The
sluice board was raised one notch to hold water for
breeding birds.
{LOG}
Gauge (cm)             48
{EOR}
{TITLE}Little egrets at the creek mouth (repeat visit)
{SITE}Tide Gate
{YEAR}1987
{OBSERVER}T. Brannagh
{OBSERVER}S. Varga
{NOTES}
Feeding in the shallows on the falling tide, stirring the
mud with their feet. One carried a small flatfish to the
bank.

   Follow-up visit planned for the next spring tide.
{LOG}
Little egret            9
Grey heron              2
{EOR}
{TITLE}Litter pick along the strand line (repeat visit)
{SITE}Old Sluice
{YEAR}1992
{OBSERVER}R. Castell
{NOTES}
Volunteers cleared the beach from the spit to the old
sluice. Much of the plastic was rope and net from fishing
boats.
{LOG}
Bags filled            27
Volunteers             11
{EOR}
{TITLE}Marsh harrier quartering the reeds (repeat visit)
{SITE}Gull Spit
{YEAR}1990
{OBSERVER}J. Lindqvist
{NOTES}
A female hunted low over the reed bed for twenty minutes,
dropping twice into cover. Reed buntings called from every
bush.
{LOG}
Marsh harrier           1
Reed bunting            8
{EOR}
{TITLE}Spring tide count of waders (repeat visit)
{SITE}North Dunes
{YEAR}1988
{OBSERVER}M. Okafor
{NOTES}
A clear morning with a light westerly wind. The flock
lifted twice when a kestrel hunted along the bank, then
settled on the mud below the sluice.

   Follow-up visit planned for the next spring tide.
{EOR}
{TITLE}First swallows over the reed bed (repeat visit)
{SITE}Lantern Flats
{YEAR}1993
{OBSERVER}E. Mwangi
{OBSERVER}M. Okafor
{NOTES}
Three birds hawking low over the water at dusk, joined by
a fourth before dark. Midges were thick over the channel.
{LOG}
Swallow                 4
Sand martin             2
{EOR}
{TITLE}Storm damage to the boardwalk (repeat visit)
{SITE}Reed Bed East
{YEAR}1991
{OBSERVER}S. Varga
{NOTES}
The night gale lifted two sections of the boardwalk and
left them in the reeds. Shingle has been thrown well above
the usual strand line.
{LOG}
Boards lost            14
Posts leaning           6
{EOR}
{TITLE}Otter tracks below the tide gate (repeat visit)
{SITE}Heron Creek
{YEAR}1989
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
{TITLE}Winter roost of brent geese (repeat visit)
{SITE}Crab Pool
{YEAR}1987
{OBSERVER}R. Castell
{NOTES}
The geese came in from the open water in long skeins about
an hour before high tide and grazed the eelgrass until
dark.
{LOG}
Brent goose           410
Shelduck               38
{EOR}
{TITLE}Survey of sea lavender (repeat visit)
{SITE}Tide Gate
{YEAR}1992
{OBSERVER}J. Lindqvist
{OBSERVER}R. Castell
{NOTES}
Plants flowering well on the upper marsh, thinner where
cattle grazed last summer. Quadrats marked with white
canes.
{EOR}
{TITLE}Seal hauled out on the spit (repeat visit)
{SITE}Old Sluice
{YEAR}1990
{OBSERVER}M. Okafor
{NOTES}
A young grey seal rested on the sand at low water and
slipped back into the channel when the tide turned. No
sign of injury.

   Follow-up visit planned for the next spring tide.
{LOG}
Grey seal               1
{EOR}
{TITLE}Moth trap by the warden's hut (repeat visit)
{SITE}Gull Spit
{YEAR}1988
{OBSERVER}E. Mwangi
{NOTES}
Warm, still night with a half moon. The trap ran from dusk
to two in the morning; most moths were released at the
hedge.
{LOG}
Species                31
Individuals           112
{EOR}
{TITLE}Water level in the freshwater scrape (repeat visit)
{SITE}North Dunes
{YEAR}1993
{OBSERVER}S. Varga
{NOTES}
Level dropped a hand's width since the last reading. The
sluice board was raised one notch to hold water for
breeding birds.
{LOG}
Gauge (cm)             48
{EOR}
{TITLE}Little egrets at the creek mouth (repeat visit)
{SITE}Lantern Flats
{YEAR}1991
{OBSERVER}T. Brannagh
{OBSERVER}S. Varga
{NOTES}
Feeding in the shallows on the falling tide, stirring the
mud with their feet. One carried a small flatfish to the
bank.

   Follow-up visit planned for the next spring tide.
{LOG}
Little egret            9
Grey heron              2
{EOR}
{TITLE}Litter pick along the strand line (repeat visit)
{SITE}Reed Bed East
{YEAR}1989
{OBSERVER}R. Castell
{NOTES}
Volunteers cleared the beach from the spit to the old
sluice. Much of the plastic was rope and net from fishing
boats.
{EOR}
{TITLE}Marsh harrier quartering the reeds (repeat visit)
{SITE}Heron Creek
{YEAR}1987
{OBSERVER}J. Lindqvist
{NOTES}
A female hunted low over the reed bed for twenty minutes,
dropping twice into cover. Reed buntings called from every
bush.
{LOG}
Marsh harrier           1
Reed bunting            8
{EOR}
