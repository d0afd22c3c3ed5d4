# Sourced by the comparison scripts: the build's tavrin-bench, the run
# count and file size asked for, and a scratch folder removed at exit.
#   bench_setup NAME DEFAULT_RUNS [BUILD_DIR]
# sets repo, build, bench, runs, mib, base and work (BASE/NAME.XXXXXX);
# BENCH_DIR, BENCH_RUNS and BENCH_MIB as compare.sh.
bench_setup() {
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  build=$(cd "${3:-$repo/build}" && pwd)
  bench=$build/bin/tavrin-bench
  runs=${BENCH_RUNS:-$2}
  mib=${BENCH_MIB:-1024}
  base=${BENCH_DIR:-$repo/scratch}
  mkdir -p "$base"
  work=$(mktemp -d "$base/$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}
