// Load and unload of the Velmo library file itself. The library's state is
// built while the file is loaded (velmo/library.cpp) and released when it is
// unloaded; nothing else happens at either point.
