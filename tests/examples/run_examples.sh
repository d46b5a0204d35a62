#!/usr/bin/env bash
# Runs the host examples of docs/examples against the built library, on a
# small tree, with the paths written as a Linux program writes them: add
# makes an archive (and writes nothing when a name is missing), extract
# unpacks it into folders that do not exist yet and then keeps the files it
# finds there, make_sfx makes a program that tests and extracts itself, in
# one file and in volumes.
#   run_examples.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d /tmp/arjengine-examples-XXXXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "run_examples.sh: $*" >&2; exit 1; }
# The run-time loading example finds the library in the loader's path.
extract() { LD_LIBRARY_PATH="$bin" "$bin/example_extract" "$@"; }

mkdir -p src/docs/sub
printf 'hello\n' > src/hello.txt
seq 1 20000 > src/docs/numbers.txt
printf 'deep\n' > src/docs/sub/deep.txt

"$bin/example_add" "$work/a.arj" "$work/src" hello.txt docs docs/numbers.txt docs/sub docs/sub/deep.txt > add.out
grep -q 'numbers.txt' add.out || fail "add named no file: $(cat add.out)"
if "$bin/example_add" "$work/b.arj" "$work/src" hello.txt missing.txt > /dev/null 2> add.err; then
  fail "add took a missing name"
fi
grep -q 'missing.txt' add.err || fail "add did not name the missing file"
[ ! -e b.arj ] || fail "add left an archive after a missing name"

extract "$work/a.arj" "$work/out/one/two" > extract.out
diff -r src out/one/two || fail "extract did not give back the tree"
echo mine > out/one/two/hello.txt
extract "$work/a.arj" "$work/out/one/two" > again.out
grep -q 'exists: kept' again.out || fail "extract did not say it kept a file"
[ "$(cat out/one/two/hello.txt)" = mine ] || fail "extract replaced a file it should keep"
extract "$work/a.arj" "$work/masked" 'docs/*.*' > /dev/null
[ -f masked/docs/numbers.txt ] && [ ! -e masked/hello.txt ] || fail "extract did not follow its mask"

"$bin/example_make_sfx" "$work/a.arj" "$work/prog.exe" > sfx.out
./prog.exe -t > test.out || fail "the program failed its own test: $(cat test.out)"
mkdir run
(cd run && ../prog.exe > ../run.out) || fail "the program did not extract: $(cat run.out)"
diff -r src run || fail "the program did not give back the tree"

# Volumes: the first must hold the whole stub and 1 KB of the archive.
stub=$(( $(stat -c %s prog.exe) - $(stat -c %s a.arj) ))
"$bin/example_make_sfx" "$work/a.arj" "$work/vol.exe" $((stub + 4096)) > /dev/null
[ -f vol.e01 ] || fail "make_sfx wrote no second volume"
./vol.exe -t > /dev/null || fail "the program in volumes failed its own test"
if "$bin/example_make_sfx" "$work/a.arj" "$work/small.exe" 2000 2> small.err; then
  fail "make_sfx took a volume smaller than the stub"
fi
grep -q 'too small' small.err || fail "make_sfx did not say the volume is too small"
echo "run_examples.sh: the examples passed"
