// Nothing: the translation unit that carries a precompiled header (cmake/Velmora.cmake).
