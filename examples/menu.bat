@echo off
rem MENU.BAT keeps a Dudi menu going: the menu, then the commands of the
rem chosen selection, then the menu again, until X.
rem
rem   MENU [SELBOX1, SELBOX2 or UTLBOX]      (SELBOX1 when none is given)
rem
rem Run it in the directory that holds the build's definition file. The
rem program writes CONTROL.BAT here, which this file then calls on a cleared
rem screen. When the program fails, it writes B:CONTROL.BAT instead (in the
rem current directory of drive B), with the error number and line as
rem remarks: this file then shows it and ends, without calling CONTROL.BAT.
rem Drive B must be ready, and another directory than this one; on Windows
rem give it a folder first, for example SUBST B: %TEMP%
rem
rem The menu ends when CONTROL.BAT holds CLS alone (after X) or nothing (after
rem Ctrl+C, a menu of more than 32 selections or a selection without command
rem lines). A heading that should not end it needs a command line: REM.
set DUDIMENU=%1
if "%DUDIMENU%"=="" set DUDIMENU=SELBOX1

:menu
rem The error file by its full path where Windows gives it one (a
rem drive-relative name is not deleted everywhere), in quotes, since drive
rem B's current directory may have a blank in its name. DOS takes the name
rem as it is: its names have no blanks, and its IF EXIST takes no quotes.
set DUDIERR=B:CONTROL.BAT
if "%OS%"=="Windows_NT" for %%F in (B:CONTROL.BAT) do set DUDIERR="%%~fF"
rem Drive B here too would make CONTROL.BAT and the error file one file.
echo.>DUDIHERE.TMP
if exist B:DUDIHERE.TMP goto sameb
del DUDIHERE.TMP
if exist %DUDIERR% del %DUDIERR%
if exist CONTROL.BAT del CONTROL.BAT
%DUDIMENU%
if exist %DUDIERR% goto failed
if not exist CONTROL.BAT goto done
rem The last run? CLS alone or an empty file. Windows goes by the size (an
rem empty line or a quote in a command line is no end); DOS asks FIND.
set DUDILAST=
if not "%OS%"=="Windows_NT" goto dosfind
for %%F in (CONTROL.BAT) do set DUDISIZE=%%~zF
if "%DUDISIZE%"=="0" set DUDILAST=yes
if not "%DUDISIZE%"=="5" goto checked
set DUDILINE=-
set /p DUDILINE=<CONTROL.BAT
set "DUDILINE=%DUDILINE:"=%"
if "%DUDILINE%"=="CLS" set DUDILAST=yes
goto checked
:dosfind
set DUDILAST=yes
find /v "CLS" CONTROL.BAT >nul
if not errorlevel 1 set DUDILAST=
:checked
cls
call CONTROL.BAT
if "%DUDILAST%"=="" goto menu
goto done

:sameb
del DUDIHERE.TMP
echo Drive B is this directory: the error file B:CONTROL.BAT would be
echo CONTROL.BAT itself, and every run would look failed. Give drive B
echo another directory (on Windows: SUBST B: %%TEMP%%) and start MENU again.
goto done

:failed
rem The error hand-off file shows its remarks; CONTROL.BAT is not called.
call %DUDIERR%
@echo off

:done
set DUDIMENU=
set DUDIERR=
set DUDILAST=
set DUDISIZE=
set DUDILINE=
