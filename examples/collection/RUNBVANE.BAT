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
REM A tile of a sub-menu (a directory with its own DATABASE.TXT and
REM VEVA12.CHR; the collection directory is then the root of its drive)
REM runs CALL \RUNBVANE.BAT \MENUS\NAME: with a directory
REM as its argument this file shows the menu of that directory until you
REM leave it, running the games you choose there, and then returns to the
REM menu that opened it. Each menu writes the VANERUN.BAT of its own
REM directory, so no batch file that is running is written over.
REM
IF NOT "%1"=="" GOTO submenu
REM Commands to run once before the menu, such as loading a mouse driver or a
REM CD to the collection directory, go on lines before the line :loop.
:loop
BRIVANE -WITHINBATCH
IF ERRORLEVEL 1 GOTO end
CALL VANERUN.BAT
GOTO loop
:submenu
CD %1
\BRIVANE -WITHINBATCH
IF ERRORLEVEL 1 GOTO back
CALL VANERUN.BAT
GOTO submenu
:back
CD \
:end
