// The realtime audio channel plays through the audio library (libsonwell.so).
#pragma once

void InstallRealtimeAudioPlayer();
