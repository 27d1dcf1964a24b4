@ECHO OFF
VJWHERE \DEMO\DEMO.LV4 \DEMO\SIZE.TXT
IF ERRORLEVEL 1 GOTO END
CLS
ECHO The level summary of the field notes, \DEMO\SIZE.TXT: one line per index, in the
ECHO order of the indexed fields of DEMO.SCR (TITLE, SITE, YEAR, OBSERVER, NOTES).
ECHO.
ECHO    LV2    top    end        LV3        LV2
ECHO blocks  block  block    address    address offset
TYPE \DEMO\SIZE.TXT
:END
ECHO.
PAUSE
