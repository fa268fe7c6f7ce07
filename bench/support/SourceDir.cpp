/*
 * Gives the benchmarks their source directory, fixed when the program is built.
 */
#include "../SourceDir.h"

const char* zentBenchSourceDir() { return ZENT_BENCH_SOURCE_DIR; }
