// tavrin-bench's start on POSIX systems: the arguments are the native bytes.

#include <string>
#include <vector>

#include "BenchMain.h"

int main(int argc, char** argv) { return tavrin::bench::BenchMain({argv + 1, argv + argc}); }
