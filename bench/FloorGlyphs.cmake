# Turns the generated glyph resources (C++) into a C header for the floor
# program: cmake -DIN=GlyphResources.cpp -DOUT=floor_glyphs.h -P FloorGlyphs.cmake
file(READ ${IN} source)
string(REGEX MATCH "= {.*};" body "${source}")
if(NOT body)
  message(FATAL_ERROR "no glyph table in ${IN}")
endif()
string(REGEX MATCHALL "// [0-9]+" ids "${body}")
list(LENGTH ids count)
file(WRITE ${OUT} "/* Generated from ${IN}. */\nenum { kFloorGlyphCount = ${count} };\nstatic const unsigned char kFloorGlyphs[${count}][136] ${body}\n")
