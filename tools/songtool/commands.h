#pragma once
// Each subcommand of songtool: takes the arguments after its name, returns the
// exit status (0 success, 1 failure while working, 2 bad usage or bad input).
int runInfo(int argc, char** argv);
int runExport(int argc, char** argv);
int runRender(int argc, char** argv);
int runScreen(int argc, char** argv);
int runCompile(int argc, char** argv);
int runDecompile(int argc, char** argv);
int runImport(int argc, char** argv);
int runSpeak(int argc, char** argv);
int runPlay(int argc, char** argv);
int runAudition(int argc, char** argv);
int runWeb(int argc, char** argv);
