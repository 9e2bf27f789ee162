;; A script with a mistake: TWICE is never defined. The interpreter's error
;; message appears in the Output pane and the run ends. Define TWICE, e.g.
;;   (defun twice (x) (* 2 x))
;; above the last line, and run again.
(format t "about to call an undefined function~%")
(print (twice 21))
