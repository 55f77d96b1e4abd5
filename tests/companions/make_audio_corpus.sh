#!/usr/bin/env bash
# Generates the recording-check corpus into <folder>: speech synthesised with
# espeak-ng, shaped with sox. The file name starts with the judgement the
# library must give ("noisy": either of the two SNR judgements). Nothing of
# it is committed.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

say() {  # <voice> <text> <file>: 16 kHz mono 16-bit speech
  espeak-ng -v "$1" -s 150 -w "$work/raw.wav" "$2"
  sox "$work/raw.wav" -r 16000 -b 16 -c 1 "$3" norm -3
}
rms() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }
length() { soxi -D "$1"; }
# <speech> <snr dB> <out>: white noise at the speech's overall RMS minus snr.
with_noise() {
  local amplitude
  amplitude=$(awk -v r="$(rms "$1")" -v s="$2" 'BEGIN { printf "%.6f", r * 10 ^ (-s / 20) / 0.577 }')
  sox -n -r 16000 -b 16 -c 1 "$work/noise.wav" synth "$(length "$1")" whitenoise vol "$amplitude"
  sox -m -v 1 "$1" -v 1 "$work/noise.wav" "$3"
}

english="The quick brown fox jumps over the lazy dog, and then it runs into the forest to find some food."
mandarin="今天天气很好，我们一起去公园散步吧。"
say en-us "$english" "$work/en.wav"
say cmn "$mandarin" "$work/zh.wav"

cp "$work/en.wav" normal_english.wav
cp "$work/zh.wav" normal_mandarin.wav
sox "$work/en.wav" -r 44100 -c 2 normal_44k_stereo.wav
say en-us "$english $english $english" normal_20s.wav
sox "$work/en.wav" normal_soft.wav vol 0.25
with_noise "$work/zh.wav" 30 normal_room_noise.wav
sox -n -r 16000 -b 16 -c 1 no_input_silence.wav trim 0 3
sox -n -r 16000 -b 16 -c 1 no_speech_hiss.wav synth 3 pinknoise vol 0.03
sox "$work/en.wav" no_speech_quiet.wav vol 0.004
say en-us "yes" too_short_word.wav
sox too_short_word.wav speech_too_short.wav pad 1 1.5
sox "$work/en.wav" clipping.wav vol 2.5 2>/dev/null
sox "$work/en.wav" severe_clipping.wav vol 12 2>/dev/null
with_noise "$work/en.wav" 8 low_snr_8db.wav
with_noise "$work/en.wav" 0 severe_snr_0db.wav
# A short sentence with a second of noise before and after it: speech rises
# only a few dB over the noise, which once read as too short or no speech.
say cmn "你好，请开始说话。" "$work/short.wav"
sox "$work/short.wav" "$work/short_padded.wav" pad 1 1
sox "$work/en.wav" "$work/en_padded.wav" pad 1 1
with_noise_over() {  # <speech> <padded> <snr dB> <out>: noise level from the speech alone
  local amplitude
  amplitude=$(awk -v r="$(rms "$1")" -v s="$3" 'BEGIN { printf "%.6f", r * 10 ^ (-s / 20) / 0.577 }')
  sox -n -r 16000 -b 16 -c 1 "$work/noise.wav" synth "$(length "$2")" whitenoise vol "$amplitude"
  sox -m -v 1 "$2" -v 1 "$work/noise.wav" "$4"
}
with_noise_over "$work/short.wav" "$work/short_padded.wav" 8 low_snr_sentence_in_noise_8db.wav
with_noise_over "$work/short.wav" "$work/short_padded.wav" 0 severe_snr_sentence_in_noise_0db.wav
with_noise_over "$work/en.wav" "$work/en_padded.wav" 0 severe_snr_english_in_noise_0db.wav

# Speech in broadband and babble noise, 0 to 10 dB below it (the noise's RMS
# against the speech's own), in a three-second recording and a nine-second
# one. Up to 8 dB even the loudest syllables stand less than 14 dB out of the
# noise: severely low SNR, never "too short" or "no speech", whose judgement
# would send the user after the wrong problem. At 10 dB the loudest stand
# about 14 dB out: either SNR judgement is right.
# babble: six voices talking at once, each all the time (their sentence three times over).
i=0
for voice in en-us en-gb cmn de fr es; do
  say "$voice" "Some other people are talking at the same time in this room about many different things, again and again." \
    "$work/said$i.wav"
  sox "$work/said$i.wav" "$work/talker$i.wav" repeat 2
  i=$((i + 1))
done
sox -m "$work"/talker*.wav "$work/babble.wav"
noise() {  # <white|pink|babble> <seconds> <RMS> <out>
  case $1 in
    white | pink) sox -n -r 16000 -b 16 -c 1 "$work/raw_noise.wav" synth "$2" "${1}noise" vol 0.3 ;;
    babble) sox "$work/babble.wav" "$work/raw_noise.wav" trim 1 "$2" ;;
  esac
  sox -v "$(awk -v t="$3" -v m="$(rms "$work/raw_noise.wav")" 'BEGIN { printf "%.6f", t / m }')" \
    "$work/raw_noise.wav" "$4"
}
in_noise() {  # <speech> <padded speech> <kind> <snr dB> <out>
  noise "$3" "$(length "$2")" "$(awk -v r="$(rms "$1")" -v s="$4" 'BEGIN { printf "%.6f", r * 10 ^ (-s / 20) }')" \
    "$work/noise.wav"
  sox -m -v 1 "$2" -v 1 "$work/noise.wav" "$5"
}
say en-us "Hello, please start speaking now." "$work/three.wav"
sox "$work/three.wav" "$work/three_padded.wav" pad 0.1 0.1  # three seconds
for kind in white pink babble; do
  for snr in 0 5 8; do
    in_noise "$work/three.wav" "$work/three_padded.wav" $kind $snr severe_snr_${kind}_${snr}db_3s.wav
    in_noise "$work/en.wav" "$work/en_padded.wav" $kind $snr severe_snr_${kind}_${snr}db_9s.wav
  done
  in_noise "$work/three.wav" "$work/three_padded.wav" $kind 10 noisy_${kind}_10db_3s.wav
  in_noise "$work/en.wav" "$work/en_padded.wav" $kind 10 noisy_${kind}_10db_9s.wav
done
# Loud steady noise alone is no speech, short or long.
for kind in white pink; do
  noise $kind 3 0.1 no_speech_${kind}_hiss_3s.wav
  noise $kind 10 0.1 no_speech_${kind}_hiss_10s.wav
done
