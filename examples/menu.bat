@echo off
rem MENU.BAT keeps a Dudi menu going: the menu, then the commands of the
rem chosen selection, then the menu again, until X.
rem
rem   MENU [SELBOX1, SELBOX2 or UTLBOX]      (SELBOX1 when none is given)
rem
rem Run it in the directory that holds the build's definition file. The
rem program writes CONTROL.BAT here, which this file then calls on a cleared
rem screen. When the program fails, it writes B:CONTROL.BAT instead, with the
rem error number and line as remarks: this file then shows it and ends,
rem without calling CONTROL.BAT. Drive B must be ready; on Windows give it a
rem folder first, for example SUBST B: %TEMP%
rem
rem The menu ends when CONTROL.BAT holds no line other than CLS: after X, and
rem after Ctrl+C, a menu of more than 32 selections or a selection without
rem command lines (the file is empty).
set DUDIMENU=%1
if "%DUDIMENU%"=="" set DUDIMENU=SELBOX1
set DUDIERR=B:\CONTROL.BAT

:menu
rem By its full path: a drive-relative name is not deleted everywhere.
if exist %DUDIERR% del %DUDIERR%
if exist CONTROL.BAT del CONTROL.BAT
%DUDIMENU%
if exist %DUDIERR% goto failed
if not exist CONTROL.BAT goto done
rem Is there a line other than CLS? Windows reads the file itself, DOS asks FIND.
set DUDILAST=yes
if not "%OS%"=="Windows_NT" goto dosfind
for /f "usebackq delims=" %%L in ("CONTROL.BAT") do if not "%%L"=="CLS" set DUDILAST=
goto checked
:dosfind
find /v "CLS" CONTROL.BAT >nul
if not errorlevel 1 set DUDILAST=
:checked
cls
call CONTROL.BAT
if "%DUDILAST%"=="" goto menu
goto done

:failed
rem The error hand-off file shows its remarks; CONTROL.BAT is not called.
call %DUDIERR%
@echo off

:done
set DUDIMENU=
set DUDIERR=
set DUDILAST=
