;nyquist plug-in
;control rate "Rate (Hz)" real "" 4 0.1 20
#| A block comment long enough to cross a block of bytes: (print "ignored") |# nested? #| no
|# (defun tremolo (s rate depth) ; the ")" here is a comment
  (mult s (sum (- 1.0 depth) (mult depth (lfo rate)))))
(setf msg "a string (with parens) that runs on past the sixty-fourth byte of its block ;#|")
(tremolo *track* 4 0.4)
