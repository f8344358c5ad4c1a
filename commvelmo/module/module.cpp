// Load and unload of the CommVelmo library file itself.
