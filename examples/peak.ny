;; Build a sound and measure it. OSC makes a sine tone at a MIDI pitch (60 is
;; middle C) lasting the given number of seconds; MULT scales it; PEAK returns
;; the largest absolute sample value of the first N samples.
(setf tone (mult 0.5 (osc 60 1.0)))
(format t "sample rate: ~a Hz~%" (snd-srate tone))
(format t "peak: ~a~%" (peak tone ny:all))
