/*
 * Plays clips through the browser while a silent bookkeeping backend, voices_, decides which
 * voices exist and when they end. A call goes to voices_ first, and the values it then holds are
 * passed to the page's scripts, which keep a source and a gain node per voice number under
 * Module.vortanaAudio. When voices_ reports a finished voice, the page's source is stopped and the
 * signal is passed on. Ends seen by the page itself only tidy its own table.
 */
#include "engine/web/web_audio.hpp"

#include <emscripten/emscripten.h>

namespace vortana {

// NOLINTBEGIN: the page's side of the voices, in JavaScript.
// clang-format off
EM_JS(int, vortana_js_audio_open, (), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    if (!Module.vortanaAudio) {
        var audio = {context : new Context(), voices : {}};
        // Browsers keep a new context suspended until the player acts on the page.
        var wake = function() {
            if (audio.context.state == "suspended") audio.context.resume();
        };
        // Listens in the capture phase, so a handler further down the page that stops the event
        // from spreading does not keep the context asleep.
        [ "pointerdown", "keydown", "touchstart" ].forEach(
            function(kind) { window.addEventListener(kind, wake, true); });
        Module.vortanaAudio = audio;
    }
    return 1;
});

EM_JS(void, vortana_js_audio_play,
      (int voice, const short* samples, int frames, int channels, int rate, double gain,
       double pitch),
      {
          var audio = Module.vortanaAudio;
          // Until the player's first press the context stays suspended and nothing is heard:
          // the voice then lives on in the frame-time bookkeeping only.
          if (!audio || frames <= 0 || audio.context.state != "running") return;
          var buffer;
          try {
              buffer = audio.context.createBuffer(channels, frames, rate);
          } catch (e) {
              return;  // a rate the browser cannot play
          }
          var first = samples >> 1;
          for (var c = 0; c < channels; ++c) {
              // The address counts bytes and HEAP16 counts shorts, so 4096 becomes index 2048.
              // Samples are interleaved: in stereo, frame 3 of channel 1 is at first + 7, and a
              // sample of 16384 becomes 0.5.
              var out = buffer.getChannelData(c);
              for (var i = 0; i < frames; ++i)
                  out[i] = HEAP16[first + i * channels + c] / 32768;
          }
          var source = audio.context.createBufferSource();
          source.buffer = buffer;
          source.playbackRate.value = pitch;
          var volume = audio.context.createGain();
          volume.gain.value = gain;
          source.connect(volume);
          volume.connect(audio.context.destination);
          source.onended = function() {
              source.disconnect();
              volume.disconnect();
              // The end event arrives later, when the number may already belong to a newer source,
              // so the entry is removed only if it still holds this one.
              if (audio.voices[voice] && audio.voices[voice].source == source)
                  delete audio.voices[voice];
          };
          audio.voices[voice] = {source : source, gain : volume};
          source.start();
      });

// The entry goes before the source is stopped, so the source's own end event finds nothing left to
// remove.
EM_JS(void, vortana_js_audio_stop, (int voice), {
    var audio = Module.vortanaAudio;
    var v = audio && audio.voices[voice];
    if (!v) return;
    delete audio.voices[voice];
    try {
        v.source.stop();
    } catch (e) {
    }
});

// A negative gain or a pitch of 0 or less means "leave as it is"; a gain of 0 is applied and mutes
// the voice.
EM_JS(void, vortana_js_audio_set, (int voice, double gain, double pitch), {
    var audio = Module.vortanaAudio;
    var v = audio && audio.voices[voice];
    if (!v) return;
    if (gain >= 0) v.gain.gain.value = gain;
    if (pitch > 0) v.source.playbackRate.value = pitch;
});

// The context and its wake listeners stay, and the next backend to open uses them again.
EM_JS(void, vortana_js_audio_close, (), {
    var audio = Module.vortanaAudio;
    if (!audio) return;
    Object.keys(audio.voices).forEach(function(id) {
        try {
            audio.voices[id].source.stop();
        } catch (e) {
        }
    });
    audio.voices = {};
});
// clang-format on
// NOLINTEND

WebAudioBackend::WebAudioBackend() : device_(vortana_js_audio_open() != 0) {
    voices_.voice_finished.connect(lifetime_, [this](int voice) {
        vortana_js_audio_stop(voice);
        voice_finished.emit(voice);
    });
}

WebAudioBackend::~WebAudioBackend() {
    if (device_) vortana_js_audio_close();
}

int WebAudioBackend::play(const AudioClip& clip, double volume_db, double pitch) {
    const int voice = voices_.play(clip, volume_db, pitch);
    if (voice < 0 || !device_) return voice;
    // Volume and pitch are read back from voices_, so the page uses the values the bookkeeping
    // holds. The script copies the samples before it returns.
    vortana_js_audio_play(voice, clip.samples().data(), static_cast<int>(clip.frame_count()),
                          clip.channels(), clip.sample_rate(),
                          db_to_linear(voices_.volume_db(voice)), voices_.pitch(voice));
    return voice;
}

void WebAudioBackend::stop(int voice) {
    voices_.stop(voice);
    if (device_) vortana_js_audio_stop(voice);
}

void WebAudioBackend::set_volume_db(int voice, double volume_db) {
    voices_.set_volume_db(voice, volume_db);
    if (device_ && voices_.is_playing(voice))
        vortana_js_audio_set(voice, db_to_linear(voices_.volume_db(voice)), -1.0);
}

void WebAudioBackend::set_pitch(int voice, double pitch) {
    voices_.set_pitch(voice, pitch);
    if (device_ && voices_.is_playing(voice))
        vortana_js_audio_set(voice, -1.0, voices_.pitch(voice));
}

void WebAudioBackend::advance(double seconds) {
    voices_.advance(seconds);
}

}  // namespace vortana
