#pragma once
// The checkout's folder, where the benchmarks find the bundle and the test fixtures wherever they
// run from. It lives in one small object of its own (bench/support/SourceDir.cpp) so that the
// benchmarks' own compile commands are the same in every clone and a compiler cache serves them.
const char* zentBenchSourceDir();
