// vnsound: writes sound files made from a generated tone.
//
//   vnsound wav KIND CHANNELS RATE FRAMES OUT   RIFF WAVE of a 440 Hz sine; KIND is pcm16, pcm8,
//                                               ima or ms (ADPCM blocks of 256 bytes per channel)
//   vnsound archive [--table] OUT NAME=FILE...  sound archive of stored members, with a member
//                                               table when asked
//   vnsound bank KIND CHANNELS OUT [SEED]       native music bank of constant-level segments,
//                                               two states and their rules; KIND is pcm, ima
//                                               or ms; a SEED damages it as the mutator does
#include "vntools/FileIo.h"
#include "vntools/NativeBankFile.h"
#include "vntools/SoundArchive.h"
#include "vntools/WavFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: vnsound wav pcm16|pcm8|ima|ms CHANNELS RATE FRAMES OUT\n"
                         "       vnsound archive [--table] OUT NAME=FILE...\n"
                         "       vnsound bank pcm|ima|ms CHANNELS OUT [SEED]\n");
    return 2;
}

int Archive(int argc, char** argv)
{
    int i = 2;
    bool table = i < argc && std::strcmp(argv[i], "--table") == 0;
    if (table)
        ++i;
    if (i >= argc)
        return Usage();
    char const* out = argv[i++];
    std::vector<vntools::SoundArchiveMember> members;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        if (eq == std::string::npos)
            return Usage();
        std::string data;
        if (!vntools::ReadWholeFile(arg.substr(eq + 1), data)) {
            std::fprintf(stderr, "vnsound: cannot read %s\n", arg.c_str() + eq + 1);
            return 1;
        }
        members.emplace_back(arg.substr(0, eq), data);
    }
    if (!vntools::WriteWholeFile(out, vntools::SoundArchive(members, {table}))) {
        std::fprintf(stderr, "vnsound: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

int Bank(int argc, char** argv)
{
    if (argc != 5 && argc != 6)
        return Usage();
    std::string kind = argv[2];
    int channels = std::atoi(argv[3]);
    int tag = kind == "pcm" ? 1 : kind == "ima" ? 17 : kind == "ms" ? 2 : 0;
    if (tag == 0 || channels < 1 || channels > (tag == 2 ? 2 : 8))
        return Usage();
    std::string bytes = vntools::WriteNativeBank(vntools::SampleBankSpec(tag, channels)).bytes;
    if (argc == 6)
        bytes = vntools::MutateBank(bytes, static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 10)));
    if (!vntools::WriteWholeFile(argv[4], bytes)) {
        std::fprintf(stderr, "vnsound: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "archive") == 0)
        return Archive(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "bank") == 0)
        return Bank(argc, argv);
    if (argc != 7 || std::strcmp(argv[1], "wav") != 0)
        return Usage();
    std::string kind = argv[2];
    int channels = std::atoi(argv[3]);
    int rate = std::atoi(argv[4]);
    int frames = std::atoi(argv[5]);
    if (channels < 1 || channels > 8 || rate < 1 || frames < 1)
        return Usage();
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<std::size_t>(f) * channels + c] =
                static_cast<std::int16_t>(12000.0 * std::sin(6.283185307179586 * 440.0 * f / rate));
    int blockAlign = 256 * channels;
    std::string out;
    if (kind == "pcm16") {
        out = vntools::PcmWav(pcm, channels, rate);
    } else if (kind == "pcm8") {
        std::vector<std::uint8_t> bytes;
        for (std::int16_t v : pcm)
            bytes.push_back(static_cast<std::uint8_t>((v >> 8) + 128));
        out = vntools::Pcm8Wav(bytes, channels, rate);
    } else if (kind == "ima") {
        out = vntools::ImaWav(vntools::EncodeIma(pcm, channels, blockAlign), channels, rate, blockAlign);
    } else if (kind == "ms" && channels <= 2) {
        out = vntools::MsWav(vntools::EncodeMs(pcm, channels, blockAlign), channels, rate, blockAlign);
    } else {
        return Usage();
    }
    if (!vntools::WriteWholeFile(argv[6], out)) {
        std::fprintf(stderr, "vnsound: cannot write %s\n", argv[6]);
        return 1;
    }
    return 0;
}
