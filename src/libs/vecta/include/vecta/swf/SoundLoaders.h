#pragma once
// Loaders of the sound tags (DefineSound, StartSound, SoundStreamHead, SoundStreamHead2,
// SoundStreamBlock). Without an installed sound handler they consume their tags silently.
namespace vecta {

class MovieDefinitionSub;
class Stream;

void define_sound_loader(Stream* in, int code, MovieDefinitionSub* target);
void start_sound_loader(Stream* in, int code, MovieDefinitionSub* target);
void sound_stream_head_loader(Stream* in, int code, MovieDefinitionSub* target);
void sound_stream_block_loader(Stream* in, int code, MovieDefinitionSub* target);

} // namespace vecta
