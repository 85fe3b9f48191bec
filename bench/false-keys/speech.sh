#!/bin/bash
# Several minutes of varied synthetic speech, 48 kHz mono s16le, into DIR/speech.raw (DIR: $1), and
# the same sent at 8 kHz through GSM 06.10 and AMR-NB 4.75 kbit/s into DIR/speech-gsm.raw and
# DIR/speech-amr475.raw.
set -e
out=${1:-false-keys-material}; mkdir -p "$out"; cd "$out"
EN="Thank you for calling. Please enter your account number, followed by the pound key. If you know the extension of the person you wish to reach, you may dial it at any time. For sales, press one. For technical support, press two. To hear these options again, press star. Your call is important to us; please stay on the line and the next available agent will answer. The quick brown fox jumps over the lazy dog while the weather forecast promises rain over the northern hills by evening, with temperatures falling to seven degrees."
DE="Vielen Dank für Ihren Anruf. Bitte geben Sie Ihre Kundennummer ein und bestätigen Sie mit der Rautetaste. Für den Kundendienst drücken Sie die Eins, für die Buchhaltung die Zwei. Das Wetter bleibt wechselhaft, am Nachmittag ziehen von Westen Schauer auf."
FR="Merci de votre appel. Veuillez saisir votre numéro de client suivi de la touche dièse. Pour joindre le service commercial, tapez un. Le temps restera nuageux avec quelques averses en fin de journée sur le nord du pays."
ES="Gracias por llamar. Por favor, marque su número de cliente seguido de la tecla almohadilla. Para ventas, pulse uno; para soporte técnico, pulse dos. Mañana habrá sol por la mañana y tormentas por la tarde."
rm -f part-*.wav
i=0
speak() { i=$((i+1)); espeak-ng -v "$1" -p "$2" -s "$3" -a "$4" -w "part-$(printf %02d $i).wav" "$5"; }
speak en 50 160 100 "$EN"
speak en-us+f3 70 150 120 "$EN"
speak en+m3 30 175 90 "$EN"
speak en-gb-x-rp+f2 85 140 110 "$EN"
speak de 40 150 100 "$DE"
speak de+f4 75 165 120 "$DE"
speak fr 55 160 100 "$FR"
speak fr+m7 25 140 100 "$FR"
speak es 60 155 100 "$ES"
speak es+f1 80 170 130 "$ES"
speak it 45 160 100 "Grazie per aver chiamato. Per favore inserisca il suo codice cliente seguito dal tasto cancelletto. Domani il cielo sarà sereno al mattino e nuvoloso nel pomeriggio con possibili piogge."
speak nl+klatt 50 160 100 "Bedankt voor uw oproep. Toets uw klantnummer in, gevolgd door het hekje. Voor verkoop, druk één. Het weer blijft wisselvallig met later op de dag enkele buien."
sox part-*.wav -r 48000 -c 1 -b 16 -e signed -t raw speech.raw
sox part-*.wav -r 8000 -c 1 -b 16 phone.wav
sox phone.wav c.gsm && sox c.gsm -r 48000 -b 16 -e signed -t raw speech-gsm.raw
sox phone.wav -C 0 c.amr-nb && sox c.amr-nb -r 48000 -b 16 -e signed -t raw speech-amr475.raw
soxi part-01.wav | grep -i rate
sox -r 48000 -c 1 -b 16 -e signed -t raw speech.raw -n stat 2>&1 | grep -E "Length|Maximum amp|RMS     amp"
