/*
 * Makes and reads sound files for tests through python3: writeRampWav writes a mono 16-bit WAV
 * whose samples follow the same formula as rampSample, and readCaf walks a CAF file's chunks and
 * answers the fields of its description chunk together with the samples decoded from its data
 * chunk.
 */
#include "SoundFiles.h"

#include "ExternalTools.h"

#include <sstream>

namespace pelmo::test {

std::int16_t rampSample(int index)
{
    // Sample i is (i * 37) % 20000 - 10000: index 0 gives -10000 and index 300 gives 1100; indexes
    // from 0 stay between -10000 and 9999.
    return static_cast<std::int16_t>((index * 37) % 20000 - 10000);
}

void writeRampWav(const std::filesystem::path& path, int count, int sampleRate)
{
    // The script receives the path, frame count and rate as sys.argv[1], [2] and [3].
    runPython(
        "import sys, wave, struct\n"
        "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(int(sys.argv[3]))\n"
        "w.writeframes(b''.join(struct.pack('<h', (i * 37) % 20000 - 10000) for i in range(int(sys.argv[2]))))\n"
        "w.close()",
        { path.string(), std::to_string(count), std::to_string(sampleRate) });
}

std::optional<CafContents> readCaf(const std::filesystem::path& path)
{
    // After the 8-byte header each chunk carries a 4-byte type and a big-endian 64-bit size, a
    // negative size meaning to the end of the file; the data chunk's first 4 bytes are skipped,
    // and bit 2 of the flags picks little-endian samples.
    const auto text = runPython("import sys, struct\n"
                                "d = open(sys.argv[1], 'rb').read()\n"
                                "assert d[:4] == b'caff'\n"
                                "pos, desc, pcm = 8, None, b''\n"
                                "while pos + 12 <= len(d):\n"
                                "    kind, size = d[pos:pos + 4], struct.unpack('>q', d[pos + 4:pos + 12])[0]\n"
                                "    end = len(d) if size < 0 else pos + 12 + size\n"
                                "    body = d[pos + 12:end]\n"
                                "    if kind == b'desc': desc = struct.unpack('>d4sIIIII', body[:32])\n"
                                "    if kind == b'data': pcm = body[4:]\n"
                                "    pos = end\n"
                                "rate, fid, flags, bpp, fpp, ch, bits = desc\n"
                                "order = '<' if flags & 2 else '>'\n"
                                "samples = struct.unpack(order + '%dh' % (len(pcm) // 2), pcm[:len(pcm) // 2 * 2])\n"
                                "print(rate, fid.decode(), flags, bpp, fpp, ch, bits, len(pcm), *samples)",
        { path.string() });
    // Nothing is answered when the script fails, including when the file does not begin with the
    // caff tag.
    if (!text)
        return std::nullopt;
    std::istringstream words(*text);
    CafContents caf;
    // The fields are read in the order the script prints them.
    words >> caf.sampleRate >> caf.formatID >> caf.formatFlags >> caf.bytesPerPacket >> caf.framesPerPacket
        >> caf.channels >> caf.bitsPerChannel >> caf.dataBytes;
    // Every remaining word is one sample.
    for (int sample; words >> sample;)
        caf.samples.push_back(static_cast<std::int16_t>(sample));
    return caf;
}

}
