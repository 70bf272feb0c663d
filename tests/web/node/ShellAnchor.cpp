// Linked into the unit tests built for Node. wasm-ld does not take an
// archive member for a symbol named with --undefined alone, so this reference
// brings in the shell's object and with it the registration of the preloaded
// script modules ("physics", "xml"), as the native test programs have it.
extern "C" const int velmora_game_shell_anchor;
extern "C" const int* velmora_node_shell_anchor()
{
    return &velmora_game_shell_anchor;
}
