# The limits each fuzzer runs with, shared by the test runs (scripts/test.sh) and the
# merge into the kept corpus (scripts/fuzz_corpus.sh): inputs longer than -max_len are cut
# when they are read, so both must agree.
#
# Every fuzzer's inputs differ many times over in what they cost: a key stream that
# loads, draws and saves again and again against one that quits at once, a CSV file of
# two years against a line. -entropic_scale_per_exec_time=1 gives the quick inputs that
# reach as much more of the fuzzer's time, and -shrink=1 lets a shorter input that
# reaches the same features take the place of a longer one. Over 60 to 90 seconds from
# the kept corpora they raised the executions a second by 10 % (the data-file fuzzer) to
# 190 % (the CSV fuzzer) and reached the same coverage.
#
# The key fuzzer needs long key streams that chain an entry, its save, a failed save and
# the way back, a load, a file changed meanwhile and Q's question; -len_control=0 gives
# them the whole length at once instead of letting it creep up from the short seeds (in
# a 60-second run the limit otherwise stays near 128 bytes). The data-file fuzzer takes
# files of two full years of records and more. The commands' fuzzer sends what the
# commands print to /dev/null (-close_fd_mask=3), keeping libFuzzer's own output. The age
# reader's seeds include files of two full STREAM chunks.
fuzz_limits() {
  local quick="-entropic_scale_per_exec_time=1 -shrink=1"
  case $1 in
    program_keys_fuzz) echo "$quick -max_len=1024 -len_control=0" ;;
    load_data_file_fuzz) echo "$quick -max_len=65536" ;;
    command_arguments_fuzz) echo "$quick -max_len=512 -close_fd_mask=3" ;;
    svg_writer_fuzz | ics_export_fuzz) echo "$quick -max_len=32768" ;;
    age_reader_fuzz) echo "$quick -max_len=140000" ;;
    *) echo "$quick" ;;
  esac
}
