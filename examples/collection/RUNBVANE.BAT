@ECHO OFF
REM RUNBVANE.BAT: starts the brivane game menu, and the game you choose in it.
REM
REM Run it from the collection directory, the one that holds BRIVANE.EXE,
REM DATABASE.TXT and VEVA12.CHR; the menu keeps its settings there in
REM BRIVANE.INI. It needs DOS 3.3 or later.
REM
REM When you choose a game, the menu writes its commands into VANERUN.BAT and
REM ends with errorlevel 0. This file then runs VANERUN.BAT, which comes back to
REM this directory when the game ends, and starts the menu again. When you leave
REM the menu, or it stops on an error, the errorlevel is 1 or more and this file
REM ends without running VANERUN.BAT.
REM
REM Commands to run once before the menu, such as loading a mouse driver or a
REM CD to the collection directory, go on lines before the line :loop.
:loop
BRIVANE -WITHINBATCH
IF ERRORLEVEL 1 GOTO end
CALL VANERUN.BAT
GOTO loop
:end
