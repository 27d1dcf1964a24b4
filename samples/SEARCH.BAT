@ECHO OFF
IF NOT EXIST %1.CFG GOTO MISSING
IF NOT EXIST %3.VJD GOTO MISSING
IF NOT EXIST %3.LV1 GOTO MISSING
IF NOT EXIST %3.LV2 GOTO MISSING
IF NOT EXIST %3.LV3 GOTO MISSING
IF NOT EXIST %3.LV4 GOTO MISSING
KXLOCATE %1 %2
GOTO END
:MISSING
CLS
ECHO The data base %3 is not built: a file of it, or its configuration file
ECHO %1.CFG, is missing. Build it again: the field notes with Kit tools, Rebuild;
ECHO the package list with make demo.
ECHO.
PAUSE
:END
