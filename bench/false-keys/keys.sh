# Shared by the keyed-material scripts here (sourced): the 48 keys sent, their tones, the score of
# what was written against them, and the keys a decoder writes.
keys=123A456B789C*0#D123A456B789C*0#D123A456B789C*0#D
row() { case $1 in [123A]) echo 697;; [456B]) echo 770;; [789C]) echo 852;; *) echo 941;; esac; }
col() { case $1 in [147*]) echo 1209;; [2580]) echo 1336;; [369#]) echo 1477;; *) echo 1633;; esac; }
# keyfile OUT MS PEAK: the 48 keys at 8 kHz, MS ms on and MS ms off after 0.2 s of silence, 0.5 s of
# silence after them; each key's two tones at PEAK / 2 of full scale, so the pair peaks at PEAK
keyfile() {
  local out=$1 ms=$2 vol=$3 dir parts=() i k f
  dir=$(mktemp -d)
  sox -D -n -r 8000 -c 1 -b 16 "$dir/lead.wav" trim 0 0.2
  parts+=("$dir/lead.wav")
  for ((i = 0; i < ${#keys}; i++)); do
    k=${keys:i:1}
    f=$dir/k$i.wav
    sox -D -n -r 8000 -c 1 -b 16 "$f" synth 0.0$ms sine "$(row "$k")" sine "$(col "$k")" remix - vol "$vol" pad 0 0.0$ms
    parts+=("$f")
  done
  sox -D "${parts[@]}" "$out" pad 0 0.5
  rm -rf "$dir"
}
# hits: the longest common subsequence of the sent and the written keys; extras: the rest written
score() { python3 -c '
import sys
a, b = sys.argv[1], sys.argv[2]
m = [[0] * (len(b) + 1) for _ in range(len(a) + 1)]
for i in range(len(a)):
    for j in range(len(b)):
        m[i + 1][j + 1] = m[i][j] + 1 if a[i] == b[j] else max(m[i][j + 1], m[i + 1][j])
print(m[-1][-1], len(b) - m[-1][-1])' "$1" "$2"; }
written() { "$DECODE" --trace "$@" | awk -F'\t' 'NR > 1 && $(NF - 1) != "_" { printf "%s", $(NF - 1) }'; }
