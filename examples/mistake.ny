;; A script with a mistake: SQUARE is never defined. The interpreter's error
;; message appears in the Output pane and the run ends. Define SQUARE, e.g.
;;   (defun square (x) (* x x))
;; above the last line, and run again.
(format t "about to call an undefined function~%")
(print (square 12))
