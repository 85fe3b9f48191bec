# Sourced by corpus.sh, radio.sh and gate.sh: how each unit of split.txt is made, the paths and
# talk-down files made from it, and the receiver's runs. Expects $here (this folder) and $out (the
# corpus folder).
S48="-r 48000 -c 1 -b 16 -e signed"

unit_kind() { awk -v u="$1" '!/^#/ && $3 == u { print $2 }' "$here/split.txt"; }

unit_packages() {
  case $1 in
    colobot) echo colobot-common-sounds ;;
    fof-muldjord) echo fretsonfire-songs-muldjord ;;
    fof-sectoid) echo fretsonfire-songs-sectoid ;;
    lincity) echo lincity-ng-data ;;
    frozen-bubble) echo frozen-bubble-data ;;
    pushover) echo pushover-data ;;
    xmoto) echo xmoto-data ;;
    openmsx) echo openttd-openmsx timidity freepats ;;
    mma) echo mma fluidsynth fluid-soundfont-gm ;;
    freedroidrpg) echo freedroidrpg-data ;;
    hedgewars | hedgewars-voices) echo hedgewars-data ;;
    megaglest) echo megaglest-data ;;
    supertux) echo supertux-data ;;
    tuxpaint-*) echo tuxpaint-stamps-default ;;
    prompts-en) echo asterisk-core-sounds-en-wav ;;
    prompts-fr) echo asterisk-core-sounds-fr-wav ;;
    espeak-ng-*) echo espeak-ng coreutils ;;
    espeak-*) echo espeak coreutils ;;
  esac
}

# the unit's recordings, one path a line, in a fixed order
unit_files() {
  local g=/usr/share/games
  case $1 in
    colobot) ls $g/colobot/music/*.ogg ;;
    lincity) ls $g/lincity-ng/music/default/*.ogg ;;
    frozen-bubble) ls $g/frozen-bubble/snd/*zik*.ogg ;;
    pushover) ls /usr/share/pushover/themes/*.ogg ;;
    xmoto) ls $g/xmoto/Textures/Musics/*.ogg ;;
    openmsx) ls $g/openttd/baseset/openmsx/*.mid ;;
    mma) find /usr/share/doc/mma/examples \( -name '*.mid' -o -name '*.kar' \) | LC_ALL=C sort | once ;;
    prompts-en) find /usr/share/asterisk/sounds/en_US_f_Allison -name '*.wav' | grep -vE '2tone|beep' ;;
    prompts-fr) find /usr/share/asterisk/sounds/fr_CA_f_June -name '*.wav' | grep -vE '2tone|beep' ;;
    freedroidrpg) ls /usr/share/freedroidrpg/data/sound/music/*.ogg ;;
    hedgewars) ls $g/hedgewars/Data/Music/*.ogg ;;
    hedgewars-voices) find $g/hedgewars/Data/Sounds/voices -name '*.ogg' | LC_ALL=C sort | once ;;
    megaglest) find $g/megaglest -path '*/music/*' -name '*.ogg' ;;
    supertux) find $g/supertux2/music -name '*.ogg' ;;
    tuxpaint-*) tuxpaint_descriptions "${1#tuxpaint-}" ;;
  esac | LC_ALL=C sort
}

# once: of the files named on standard input, those whose content no earlier one had
once() { tr '\n' '\0' | xargs -0 md5sum | awk '!seen[$1]++ { print substr($0, 35) }'; }

# tuxpaint_descriptions LANG: the spoken names of Tux Paint's stamps (STAMP_desc_LANG.ogg, English
# without _LANG) in LANG, or, for LANG more, in the languages without a unit of their own; each
# recording once (the outlined and the filled letters share theirs)
TUXPAINT_UNITS="ro es ru el fr bg be ca"
tuxpaint_descriptions() {
  find /usr/share/tuxpaint/stamps -name '*_desc*.ogg' | LC_ALL=C sort | once |
    awk -v want="$1" -v own=" $TUXPAINT_UNITS " '{ l = $0; sub(/.*_desc_?/, "", l); sub(/\..*/, "", l)
      if (l == "") l = "en"
      if (l == want || (want == "more" && !index(own, " " l " "))) print }'
}

# text to speak in language L, about WORDS words: the translated messages of the essential
# packages (coreutils, tar, dpkg, findutils, bash, grep, sed, diffutils; English: their originals)
unit_text() {
  local m mo=() lang=$1 field=msgstr
  [ "$lang" = en ] && lang=de field=msgid
  for m in coreutils tar dpkg findutils bash grep sed diffutils; do
    [ -f "/usr/share/locale/$lang/LC_MESSAGES/$m.mo" ] && mo+=("/usr/share/locale/$lang/LC_MESSAGES/$m.mo")
  done
  for m in "${mo[@]}"; do msgunfmt "$m" 2>/dev/null; done | python3 "$here/text.py" "$2" $field
}

# midi_play UNIT MIDI OUT: the unit's MIDI file played into OUT (mono, 48 kHz): openmsx's through
# timidity and freepats, mma's through fluidsynth and the Fluid R3 General MIDI sound font
midi_play() {
  case $1 in
    openmsx) timidity -c /etc/timidity/freepats.cfg -idq -Ow --output-mono -s 48000 -o "$3" "$2" >/dev/null ;;
    mma)
      fluidsynth -niq -r 48000 -F "$3.stereo.wav" /usr/share/sounds/sf2/FluidR3_GM.sf2 "$2" >/dev/null
      sox -D "$3.stereo.wav" "$3" remix - && rm "$3.stereo.wav"
      ;;
  esac
}

# unit_source UNIT OUT: the unit's recordings at 48 kHz mono, 0.5 s of silence after each
unit_source() {
  local u=$1 dst=$2 tmp parts=() f i=0 d
  tmp=$(mktemp -d)
  case $u in
    fof-muldjord | fof-sectoid)
      local dir=/usr/share/games/fretsonfire/data/songs/${u#fof-}
      while IFS= read -r d; do
        local stems=()
        while IFS= read -r f; do stems+=("$f"); done < <(ls "$d"/*.ogg | LC_ALL=C sort)
        i=$((i + 1))
        if [ ${#stems[@]} -gt 1 ]; then sox -D -m "${stems[@]}" $S48 "$tmp/p$i.wav"; else sox -D "${stems[0]}" $S48 "$tmp/p$i.wav"; fi
        parts+=("$tmp/p$i.wav")
      done < <(find "$dir" -mindepth 1 -maxdepth 1 -type d | LC_ALL=C sort)
      ;;
    sox-melodies)
      "$here/music.sh" "$tmp/m" >/dev/null 2>&1
      for f in pluck chords ringtone ringback-us ringback-uk organ; do parts+=("$tmp/m/$f.wav"); done
      ;;
    openmsx | mma)
      while IFS= read -r f; do
        i=$((i + 1))
        midi_play "$u" "$f" "$tmp/m$i.wav"
        sox -D "$tmp/m$i.wav" $S48 "$tmp/p$i.wav" && rm "$tmp/m$i.wav"
        parts+=("$tmp/p$i.wav")
      done < <(unit_files "$u")
      ;;
    espeak-ng-* | espeak-*)
      local lang=${u##*-} tts=espeak-ng variants=(m1 f2 m3 f4 m7)
      [ "${u#espeak-ng-}" = "$u" ] && tts=espeak variants=(m1 f2 m3 f4 m4)
      unit_text "$lang" 900 >"$tmp/text"
      split -n l/5 -d "$tmp/text" "$tmp/t"
      local seed pitch speed
      seed=$(cksum <<<"$u" | cut -d' ' -f1)
      for i in 0 1 2 3 4; do
        pitch=$((25 + (seed / (i + 1)) % 60)) speed=$((135 + (seed / (i + 3)) % 45))
        $tts -v "$lang+${variants[$i]}" -p $pitch -s $speed -w "$tmp/v$i.wav" -f "$tmp/t0$i" 2>/dev/null
        sox -D "$tmp/v$i.wav" $S48 "$tmp/p$i.wav"
        parts+=("$tmp/p$i.wav")
      done
      ;;
    *)
      while IFS= read -r f; do
        i=$((i + 1))
        sox -D "$f" $S48 "$tmp/p$i.wav" remix - 2>/dev/null || sox -D "$f" $S48 "$tmp/p$i.wav"
        parts+=("$tmp/p$i.wav")
      done < <(unit_files "$u")
      ;;
  esac
  # each recording as recorded and at -20 dBFS RMS over its sounding parts (a limiter keeps its
  # peaks inside full scale), 0.5 s of silence after it
  local own=() m20=() gain
  for f in "${parts[@]}"; do
    sox -D "$f" "$f.own.wav" pad 0 0.5
    own+=("$f.own.wav")
    sox -D "$f" "$f.loud.wav" silence -l 1 0.05 0.1% -1 0.5 0.1%
    # (a recording of silence alone stays as it is)
    gain=$(sox -V3 "$f.loud.wav" -n stats 2>&1 | awk '/^RMS lev dB/ && $4 != "-inf" { g = -20 - $4 }
      END { printf "%.2f", g }')
    sox -D "$f" "$f.m20.wav" gain -l "$gain" pad 0 0.5
    m20+=("$f.m20.wav")
  done
  sox -D "${own[@]}" "$dst"
  sox -D "${m20[@]}" "${dst%.wav}.m20.wav"
  rm -rf "$tmp"
}

# to_gsm IN OUT TMP, to_amr IN OUT TMP: IN (8 kHz) through GSM 06.10 or AMR-NB 4.75 kbit/s, back
# to 16-bit linear in OUT (TMP holds the coded file)
to_gsm() { sox -D "$1" "$3/c.gsm" && sox -D "$3/c.gsm" -e signed -b 16 "$2"; }
to_amr() { sox -D "$1" -C 0 "$3/c.amr-nb" && sox -D "$3/c.amr-nb" -e signed -b 16 "$2"; }

# talk_stretch SRC OFFSET LENGTH TMP: LENGTH s of SRC (8 kHz) from OFFSET into TMP/s.wav; prints
# the stretch's RMS amplitude
talk_stretch() {
  sox -D "$1" "$4/s.wav" trim "$2" "$3"
  sox -V3 "$4/s.wav" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'
}

# talk_mix TMP LENGTH RMS DB F: the keys of TMP/keys.wav (keyfile's, peak 0.3162) over the stretch
# TMP/s.wav of RMS amplitude RMS, set DB dB below them, LENGTH s: F.clean.wav (48 kHz), F.gsm.wav
# and F.amr.wav
talk_mix() {
  local tmp=$1 length=$2 rms=$3 db=$4 f=$5 gain
  gain=$(awk -v p=0.3162 -v r="$rms" -v d="$db" 'BEGIN { printf "%.6f", p / 2 / r * 10 ^ (-d / 20) }')
  sox -D -m -v 1 "$tmp/keys.wav" -v "$gain" "$tmp/s.wav" "$tmp/mix.wav" trim 0 "$length"
  sox -D "$tmp/mix.wav" -r 48000 "$f.clean.wav"
  to_gsm "$tmp/mix.wav" "$f.gsm.wav" "$tmp"
  to_amr "$tmp/mix.wav" "$f.amr.wav" "$tmp"
}

# The receiver's material (radio.py): radio_inputs DIR SECONDS writes DIR/keys.wav (keys.sh's 48
# keys, each tone of amplitude $RADIO_REF) and DIR/quiet.wav (SECONDS s of silence, 8 kHz) and starts
# the list $jobs; radio_job IN OUT OPTION... adds a run of radio.py to it; radio_run N makes them, N at
# a time, and removes the list
RADIO_REF=0.1581
radio_inputs() {
  . "$here/keys.sh"
  keyfile "$1/keys.wav" 50 0.3162
  sox -D -n -r 8000 -c 1 -b 16 "$1/quiet.wav" trim 0 "$2"
  : >"$jobs"
}
radio_job() { echo "/usr/bin/python3 $here/radio.py $*" >>"$jobs"; }
radio_run() { xargs -P "$1" -I{} sh -c '{}' <"$jobs" && rm -f "$jobs"; }

# unit_paths UNIT KIND: both levels of the unit, each through the four paths
unit_paths() {
  local u=$1 kind=$2 tmp level f src
  tmp=$(mktemp -d)
  for level in own m20; do
    src=$out/src/$u.wav
    [ $level = m20 ] && src=$out/src/$u.m20.wav
    f=$out/$kind/$u.$level
    cp "$src" "$f.clean.wav"
    sox -D "$src" -r 8000 "$tmp/n.wav"
    sox -D "$tmp/n.wav" -e mu-law "$tmp/c.wav" && sox -D "$tmp/c.wav" -e signed -b 16 "$f.ulaw.wav"
    to_gsm "$tmp/n.wav" "$f.gsm.wav" "$tmp"
    to_amr "$tmp/n.wav" "$f.amr.wav" "$tmp"
  done
  rm -rf "$tmp"
}

# unit_talk_down UNIT KIND: the 48 keys of talk-down.sh over stretches of the unit (3 for speech,
# 12 for music, spread over it; speech with its pauses shortened to 0.3 s), 10 and 15 dB below
unit_talk_down() {
  local u=$1 kind=$2 tmp n length total k=0 offset rms db
  . "$here/keys.sh"
  tmp=$(mktemp -d)
  keyfile "$tmp/keys.wav" 50 0.3162
  length=$(soxi -D "$tmp/keys.wav")
  if [ "$kind" = speech ]; then
    n=3
    sox -D "$out/src/$u.wav" -r 8000 "$tmp/src.wav" silence -l 1 0.05 1% -1 0.3 1%
  else
    n=12
    sox -D "$out/src/$u.wav" -r 8000 "$tmp/src.wav"
  fi
  total=$(soxi -D "$tmp/src.wav")
  # stretches at 3n evenly spread offsets, every third, or the next one where that is near
  # silence (it says nothing about keys over sound)
  local i
  for ((i = 0; i < 3 * n && k < n; i++)); do
    [ $i -lt $((3 * k)) ] && continue
    offset=$(awk -v t="$total" -v l="$length" -v i=$i -v n=$((3 * n)) 'BEGIN { printf "%.3f", (t - l) * (i + 0.5) / n }')
    rms=$(talk_stretch "$tmp/src.wav" "$offset" "$length" "$tmp")
    awk -v r="$rms" 'BEGIN { exit !(r < 0.003) }' && continue
    for db in 10 15; do
      talk_mix "$tmp" "$length" "$rms" $db "$out/talk/$kind/$u-$k.$db"
    done
    k=$((k + 1))
  done
  # the last file made marks the unit done
  [ -s "$out/talk/$kind/$u-0.15.amr.wav" ]
  rm -rf "$tmp"
}
