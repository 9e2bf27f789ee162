(let ((s (noise 1)))
  (mult 0.5 (lp s 1000)))
