# Turns a text file into a C++ raw string literal include.
file(READ ${IN} _text)
file(WRITE ${OUT} "R\"QUERVEL_EMBED(${_text})QUERVEL_EMBED\"")
