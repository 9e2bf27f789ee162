;; Makes examples/test-sound.wav, the small stereo test sound of these examples:
;; three seconds of a falling tone on the left and a plucked arpeggio on the right.
;; Run from the project's top folder:  ny < examples/make-test-sound.ny
(setf *sound-srate* 44100.0)
(setf *default-sf-dir* "./")   ; a relative file name is relative to where ny runs
(setf left
  (mult 0.4 (pwl 0.02 1.0 2.7 0.6 3.0)
        (fmosc 57 (pwl 0 0 3.0 -110 3.0))))   ; 220 Hz falling to 110 Hz
(setf right
  (sim (mult 0.3 (pluck 60 1.0))
       (at 0.75 (mult 0.3 (pluck 64 1.0)))
       (at 1.5 (mult 0.3 (pluck 67 1.0)))
       (at 2.25 (mult 0.3 (pluck 72 0.75)))))
(s-save (vector left right) (truncate (* 3 44100)) "examples/test-sound.wav"
        :format snd-head-wave :mode snd-mode-pcm :bits 16)
