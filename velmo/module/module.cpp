// Load and unload of the Velmo library file itself.
