/*
 * Passes the arguments to runProgram and returns its result as exit status.
 */
#include "program/program.h"

int main(int argc, char** argv) {
  return ppiterm::runProgram(argc, argv);
}
