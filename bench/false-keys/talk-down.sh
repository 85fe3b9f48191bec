#!/bin/bash
# Keys over speech (talk-down): the 48 keys (all sixteen, three times) of 50 ms with 50 ms pauses,
# peaking at -10 dBFS, over speech whose RMS under them is 10 and 15 dB below the keys' RMS while
# they sound; mixed at 8 kHz, then clean or through GSM 06.10, decoded back at 48 kHz. The speech:
# ten espeak-ng voices in nine languages that speech.sh does not use, and recorded telephone
# prompts in English and French (the asterisk-core-sounds-en-wav and -fr-wav packages, installed
# here when missing and run as root). Pauses in the speech are shortened to 0.3 s. Prints hits and
# extra keys per file, faithful against strict, then the totals per condition:
#   DECODE=build/dev/cli/ombrel-decode bench/false-keys/talk-down.sh [DIR]
set -euo pipefail
DECODE=${DECODE:-build/dev/cli/ombrel-decode}
out=${1:-talk-down-material}; mkdir -p "$out"
. "$(dirname "$0")/keys.sh"
prompts=/usr/share/asterisk/sounds
if [ ! -f $prompts/en_US_f_Allison/demo-instruct.wav ] || [ ! -f $prompts/fr_CA_f_June/demo-instruct.wav ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "talk-down: needs asterisk-core-sounds-en-wav and asterisk-core-sounds-fr-wav (apt-get install as root)" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    asterisk-core-sounds-en-wav asterisk-core-sounds-fr-wav >/dev/null
fi
peak=0.3162 # -10 dBFS; each tone at peak / 2, so the pair's RMS while it sounds is peak / 2
keyfile "$out/keys.wav" 50 $peak
length=$(soxi -D "$out/keys.wav")

# speech NAME SOURCE [OFFSET]: the stretch of SOURCE under the keys, at 8 kHz, short pauses
speech() {
  sox -D "$2" -r 8000 -c 1 -b 16 "$out/s-$1.wav" silence -l 1 0.05 1% -1 0.3 1% trim "${3:-0}" "$length"
}
i=0
voice() { i=$((i + 1)); espeak-ng -v "$1" -p "$2" -s "$3" -w "$out/v.wav" "$4"; speech "$(printf v%02d $i)-$1" "$out/v.wav"; }
voice pt 50 160 "Obrigado pela sua chamada. Por favor, introduza o seu número de cliente seguido da tecla cardinal. Amanhã o céu estará limpo de manhã e nublado à tarde."
voice pt-br+f3 70 150 "Obrigado por ligar. Digite o número do seu pedido e aguarde na linha. Nossos atendentes estão ocupados no momento, mas sua ligação é muito importante para nós."
voice pl+m3 35 165 "Dziękujemy za telefon. Proszę wprowadzić numer klienta i nacisnąć krzyżyk. Jutro będzie pochmurno, a po południu spadnie deszcz na północy kraju."
voice sv+f2 80 150 "Tack för ditt samtal. Ange ditt kundnummer följt av fyrkant. Vädret blir växlande med regnskurar under eftermiddagen i norra delen av landet."
voice ru 45 155 "Спасибо за ваш звонок. Пожалуйста, введите номер договора и нажмите решётку. Завтра ожидается облачная погода с небольшим дождём во второй половине дня."
voice cs+m7 30 160 "Děkujeme za zavolání. Zadejte prosím své zákaznické číslo a stiskněte křížek. Zítra bude oblačno a odpoledne místy přeháňky."
voice hu+f4 65 150 "Köszönjük hívását. Kérjük, adja meg ügyfélszámát, majd nyomja meg a kettőskereszt gombot. Holnap felhős idő várható, délután esővel."
voice fi 55 145 "Kiitos soitostasi. Näppäile asiakasnumerosi ja paina risuaitaa. Huomenna on pilvistä ja iltapäivällä sataa vettä maan pohjoisosassa."
voice tr+m2 40 160 "Aradığınız için teşekkür ederiz. Lütfen müşteri numaranızı girip kare tuşuna basınız. Yarın hava bulutlu ve öğleden sonra yağmurlu olacak."
voice ro+f1 75 155 "Vă mulțumim pentru apel. Vă rugăm să introduceți numărul de client urmat de tasta diez. Mâine vremea va fi înnorată, cu ploi slabe după-amiază."
for offset in 0 20 40; do
  speech "rec-en-$offset" $prompts/en_US_f_Allison/demo-instruct.wav $offset
  speech "rec-fr-$offset" $prompts/fr_CA_f_June/demo-instruct.wav $offset
done
rm -f "$out/v.wav"

results=$out/results.txt
: >"$results"
for s in "$out"/s-*.wav; do
  name=$(basename "$s" .wav); name=${name#s-}
  rms=$(sox "$s" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
  for db in 10 15; do
    gain=$(awk -v p=$peak -v r="$rms" -v d=$db 'BEGIN { printf "%.6f", p / 2 / r * 10 ^ (-d / 20) }')
    sox -D -m -v 1 "$out/keys.wav" -v "$gain" "$s" "$out/mix.wav" trim 0 "$length"
    for codec in clean gsm; do
      f=$out/$name-$db-$codec.wav
      if [ $codec = gsm ]; then
        sox -D "$out/mix.wav" "$out/c.gsm"; sox -D "$out/c.gsm" -r 48000 -b 16 "$f"
      else
        sox -D "$out/mix.wav" -r 48000 -b 16 "$f"
      fi
      fa=$(score "$keys" "$(written "$f")")
      st=$(score "$keys" "$(written --strict "$f")")
      printf "%-16s %2d dB %-5s  faithful %2d hits %2d extra   strict %2d hits %2d extra\n" \
        "$name" $db $codec $fa $st | tee -a "$results"
    done
  done
done
echo "totals (hits of 48 a file: mean, lowest; extra keys):"
awk '{ g = ($1 ~ /^rec-/ ? "recorded " : "synthetic") " " $2 " dB " $4
  n[g]++; fh[g] += $6; fe[g] += $8; sh[g] += $11; se[g] += $13
  if (!(g in fmin) || $6 < fmin[g]) fmin[g] = $6; if (!(g in smin) || $11 < smin[g]) smin[g] = $11 }
  END { for (g in n) printf "%-25s %2d files  faithful %5.1f (lowest %2d) %3d extra   strict %5.1f (lowest %2d) %3d extra\n",
    g, n[g], fh[g] / n[g], fmin[g], fe[g], sh[g] / n[g], smin[g], se[g] }' "$results" | sort
