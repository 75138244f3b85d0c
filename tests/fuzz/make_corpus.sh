#!/usr/bin/env bash
# Writes the seed corpus of each fuzz target into tests/fuzz/corpus/. The
# targets other than fuzz_number_grammar read a first byte (the number of
# cuts) and that many read lengths before the text; see fuzz_input.h.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf corpus
mkdir -p corpus/fuzz_utf8_decoder corpus/fuzz_screen_parser corpus/fuzz_number_grammar corpus/fuzz_converter_reading

screen='\x1b[2J|FC_V : 45.20 V|FCT1: 38.5 C|H2P1: 0.55 B|FC_A: 12.30 A|FCT2: 40.1 C|H2P2: 0.54 B|FC_W: 556.0 W|FAN: 35 %%|Tank-P: 150 Bar|ENERGY: 12.5 Wh|BLW: 40 %%|Tank-T: 21.0 C|BattV: 25.10 V|IP: 5.0 V|TP: 3.3 V|Number_of_Cell: 40|stasis_selector: 0|! System Running'
converter='V_out: 48.12 V\nI_out: 3.50 A\nP_out: 168.4 W'

u=corpus/fuzz_utf8_decoder
printf '\x00Temp 38.5 C' > $u/ascii
printf '\x03\x05\x01\x02Temp\xc3\xa9rature 38,5 \xc2\xb0C \xe2\x80\x94 \xe6\xb0\xb4\xe7\xb4\xa0 \xf0\x9f\x98\x80' > $u/multibyte_cut
printf '\x02\x01\x02\xf0\x9f\x98\x80\xe2\x82\xac' > $u/four_byte_cut
printf '\x00\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80' > $u/invalid
printf '\x00\xef\xbb\xbfok' > $u/byte_order_mark

s=corpus/fuzz_screen_parser
printf "\\x00$screen" > $s/screen
printf "\\x04\\x10\\x00\\x40\\x03$screen$screen" > $s/two_screens_cut
printf "\\x02\\x05\\x01Error: timeout\\r\\n$screen" > $s/error_then_screen
printf '\x01\x03ab\x1b[2J|FC_V: 1|DCDCV: 48.1 V|DCDCA: 3.5 A|DCDCW: 168 W|stasis_selector: 1|!Run!' > $s/converter_fields
# Reads "abc", "x[", "" and "yz": the "[" held over the empty read begins
# the piece "[yz" and came with the second read.
printf '\x03\x03\x02\x00abcx[yz' > $s/mark_start_held

n=corpus/fuzz_number_grammar
printf '1_000.5' > $n/underscore
printf -- '-Infinity' > $n/infinity
printf ' +3.25e-2\t' > $n/exponent
printf 'NaN' > $n/nan
printf '.5' > $n/fraction
printf '1e309' > $n/too_large
printf '4.9406564584124654e-324' > $n/smallest
printf '\xe3\x80\x8012.5\xc2\xa0' > $n/unicode_spaces

c=corpus/fuzz_converter_reading
printf "\\x00$converter" > $c/readings
printf "\\x05\\x01\\x01\\x0f\\x0f\\x0f$converter" > $c/three_passes
printf '\x00V_out: 48.12 V\nP_out: 168.4 W' > $c/missing_current
printf '\x06\x00\x00\x00\x00\x00\x00xx' > $c/failures
