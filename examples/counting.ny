;; A loop that prints as it goes: each line shows up in the Output pane the
;; moment it is printed. Put the caret after a closing paren to see its match
;; in red; F8 jumps to the matching paren, F9 to the top-level expression.
(defun countdown (n)
  (dotimes (i n)
    (format t "~a...~%" (- n i))))

(countdown 5)
(format t "Lift off!~%")
