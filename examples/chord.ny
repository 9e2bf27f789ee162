;; A generator: this script makes a sound. Press F5 (Run > Go); the sound it
;; returns becomes the project's audio and its waveform appears in the project
;; window, where Play (or Space) lets you hear it and Edit > Undo takes it back.
;;
;; The value of the script's LAST expression is what the project receives:
;; a SOUND gives a mono clip, an array of two sounds a stereo one.
;;
;; ABS-ENV makes durations mean seconds. Without it, when the project already
;; holds audio, 1 means "the length of the clip", as in the host's process
;; effects.
(abs-env
  (let ((length 2.0))                    ; seconds
    (format t "A C major chord, ~a seconds long~%" length)
    ;; OSC plays a sine wave at a MIDI pitch (60 = middle C, 64 = E, 67 = G)
    ;; for the given number of seconds. SIM mixes sounds together.
    (mult
      ;; The envelope: up to full level in 0.05 s, hold, then fade out.
      ;; PWL takes pairs of (time level) and falls back to 0 at the last time.
      (pwl 0.05 1.0 (- length 0.5) 0.8 length)
      ;; Three notes at a third of full scale each, so the sum stays below 1.
      (sim (mult 0.3 (osc 60 length))
           (mult 0.3 (osc 64 length))
           (mult 0.3 (osc 67 length))))))
