/*
 * Prints the informational listings by walking the FFmpeg libraries' own registries (codec
 * descriptors, muxers, demuxers, filters, bitstream filters, protocols, pixel formats) and
 * formatting each entry as one line with a flag column. Nothing is cached: each call iterates
 * afresh, and all output goes through platform::print. The libraries table ties each library's
 * compile-time version to the function that reports the version loaded at run time, so
 * printVersion can show both side by side.
 */
#include "Classes/VideoRecorder/FFmpeg/TranscoderListings.h"

#include "Platform/Foundation/Console.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// builtWith is the version packed at compile time; version is the function answering for the
// library actually loaded.
struct Library {
    const char* name;
    unsigned builtWith;
    unsigned (*version)();
    const char* (*licence)();
};

const Library libraries[] = {
    { "libavutil", LIBAVUTIL_VERSION_INT, avutil_version, avutil_license },
    { "libavcodec", LIBAVCODEC_VERSION_INT, avcodec_version, avcodec_license },
    { "libavformat", LIBAVFORMAT_VERSION_INT, avformat_version, avformat_license },
    { "libavfilter", LIBAVFILTER_VERSION_INT, avfilter_version, avfilter_license },
    { "libswscale", LIBSWSCALE_VERSION_INT, swscale_version, swscale_license },
    { "libswresample", LIBSWRESAMPLE_VERSION_INT, swresample_version, swresample_license },
};

// One letter per media type for the flag and pad columns; any type not listed, such as
// AVMEDIA_TYPE_UNKNOWN, gives '?'.
char mediaTypeCharacter(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return 'V';
    case AVMEDIA_TYPE_AUDIO:
        return 'A';
    case AVMEDIA_TYPE_DATA:
        return 'D';
    case AVMEDIA_TYPE_SUBTITLE:
        return 'S';
    case AVMEDIA_TYPE_ATTACHMENT:
        return 'T';
    default:
        return '?';
    }
}

// Descriptors by media type, then by name.
std::vector<const AVCodecDescriptor*> sortedCodecDescriptors()
{
    // avcodec_descriptor_next starts from the first descriptor when given null and answers null
    // after the last one.
    std::vector<const AVCodecDescriptor*> descriptors;
    for (const AVCodecDescriptor* descriptor = nullptr; (descriptor = avcodec_descriptor_next(descriptor));)
        descriptors.push_back(descriptor);
    // Groups by the numeric AVMediaType value first, so video comes before audio as in the enum,
    // then orders names bytewise.
    std::sort(descriptors.begin(), descriptors.end(), [](const auto* a, const auto* b) {
        if (a->type != b->type)
            return a->type < b->type;
        return std::strcmp(a->name, b->name) < 0;
    });
    return descriptors;
}

// Scans every registered codec, so all implementations of one codec id, such as two decoders, come
// back, in registry order.
std::vector<const AVCodec*> implementations(AVCodecID id, bool encoders)
{
    std::vector<const AVCodec*> found;
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator))
        if (codec->id == id && (encoders ? av_codec_is_encoder(codec) : av_codec_is_decoder(codec)))
            found.push_back(codec);
    return found;
}

// Named only when one of them goes by another name than its codec.
void printImplementations(const AVCodecDescriptor* descriptor, bool encoders)
{
    const auto codecs = implementations(descriptor->id, encoders);
    // An empty list also returns here, since none_of is true for no elements.
    if (std::none_of(codecs.begin(), codecs.end(),
            [descriptor](const AVCodec* codec) { return std::strcmp(codec->name, descriptor->name) != 0; }))
        return;
    std::string names = encoders ? " (encoders: " : " (decoders: ";
    for (const AVCodec* codec : codecs)
        names += std::string(codec->name) + " ";
    // Each name keeps a trailing space before the closing bracket, as in "(decoders: a b )".
    platform::print("%s)", names.c_str());
}

// The pads of one side as media type letters; "N" for a dynamic side and "|" for none.
std::string padTypes(const AVFilter* filter, bool outputs)
{
    // filter->inputs or filter->outputs may be null for a source or sink, hence the pads check in
    // the loop.
    const AVFilterPad* pads = outputs ? filter->outputs : filter->inputs;
    const unsigned count = avfilter_filter_pad_count(filter, outputs);
    std::string types;
    for (unsigned index = 0; pads && index < count; ++index)
        types += mediaTypeCharacter(avfilter_pad_get_type(pads, static_cast<int>(index)));
    // With no pads, the side shows 'N' when the filter sets the dynamic flag for it and '|'
    // otherwise, e.g. "|->V" for a video source.
    if (types.empty())
        types = (filter->flags & (outputs ? AVFILTER_FLAG_DYNAMIC_OUTPUTS : AVFILTER_FLAG_DYNAMIC_INPUTS)) ? "N" : "|";
    return types;
}

} // namespace

void TranscoderListings::printVersion()
{
    platform::print("ffmpeg version %s\n", av_version_info());
    platform::print("configuration: %s\n", avutil_configuration());
    for (const Library& library : libraries) {
        const unsigned runs = library.version();
        // Each packed version holds the major number from bit 16 up, the minor in bits 8 to 15 and
        // the micro in the low byte, so 0x010203 prints as 1, 2 and 3 in both the built and the
        // running columns.
        platform::print("%-15s%2u.%3u.%3u / %2u.%3u.%3u\n", library.name, library.builtWith >> 16,
            (library.builtWith >> 8) & 0xff, library.builtWith & 0xff, runs >> 16, (runs >> 8) & 0xff, runs & 0xff);
    }
}

void TranscoderListings::printLicence()
{
    // Each library reports its own licence string at run time.
    for (const Library& library : libraries)
        platform::print("%-13s %s\n", library.name, library.licence());
}

void TranscoderListings::printFormats()
{
    platform::print("File formats:\n D. = Demuxing supported\n .E = Muxing supported\n --\n");
    // Muxers and demuxers merged by name, in the order of the names.
    std::string last = "000";
    // Each pass scans all muxers and demuxers for the smallest name above last, prints it once
    // with both flags, then moves last up to it; the loop ends when no name is left above it, so
    // the cost grows with the square of the format count.
    for (;;) {
        const char* name = nullptr;
        const char* longName = nullptr;
        bool demuxes = false;
        bool muxes = false;
        void* iterator = nullptr;
        while (const AVOutputFormat* muxer = av_muxer_iterate(&iterator))
            if ((!name || std::strcmp(muxer->name, name) < 0) && muxer->name > last) {
                name = muxer->name;
                longName = muxer->long_name;
                muxes = true;
            }
        iterator = nullptr;
        while (const AVInputFormat* demuxer = av_demuxer_iterate(&iterator)) {
            if ((!name || std::strcmp(demuxer->name, name) < 0) && demuxer->name > last) {
                name = demuxer->name;
                longName = demuxer->long_name;
                // A demuxer with a smaller name replaces the muxer's pick, so the muxing flag
                // drops back to false.
                muxes = false;
            }
            // Checked after the pick, so the demuxer just chosen, or one that matches a muxer's
            // name, sets the demuxing flag.
            if (name && std::strcmp(demuxer->name, name) == 0)
                demuxes = true;
        }
        if (!name)
            break;
        last = name;
        platform::print(" %c%c %-15s %s\n", demuxes ? 'D' : ' ', muxes ? 'E' : ' ', name, longName ? longName : " ");
    }
}

void TranscoderListings::printCodecs()
{
    platform::print("Codecs:\n"
                    " D..... = Decoding supported\n"
                    " .E.... = Encoding supported\n"
                    " ..V... = Video codec\n"
                    " ..A... = Audio codec\n"
                    " ..S... = Subtitle codec\n"
                    " ..D... = Data codec\n"
                    " ..T... = Attachment codec\n"
                    " ...I.. = Intra frame-only codec\n"
                    " ....L. = Lossy compression\n"
                    " .....S = Lossless compression\n"
                    " -------\n");
    for (const AVCodecDescriptor* descriptor : sortedCodecDescriptors()) {
        if (std::strstr(descriptor->name, "_deprecated"))
            continue;
        // D and E only say whether some decoder or encoder is registered for the id; the last
        // three letters come from the descriptor's props bits.
        platform::print(" %c%c%c%c%c%c %-20s %s", avcodec_find_decoder(descriptor->id) ? 'D' : '.',
            avcodec_find_encoder(descriptor->id) ? 'E' : '.', mediaTypeCharacter(descriptor->type),
            descriptor->props & AV_CODEC_PROP_INTRA_ONLY ? 'I' : '.',
            descriptor->props & AV_CODEC_PROP_LOSSY ? 'L' : '.', descriptor->props & AV_CODEC_PROP_LOSSLESS ? 'S' : '.',
            descriptor->name, descriptor->long_name ? descriptor->long_name : "");
        // Decoder names print before encoder names, each only when printImplementations finds an
        // implementation named differently from the codec.
        printImplementations(descriptor, false);
        printImplementations(descriptor, true);
        platform::print("\n");
    }
}

void TranscoderListings::printBitstreamFilters()
{
    platform::print("Bitstream filters:\n");
    void* iterator = nullptr;
    while (const AVBitStreamFilter* filter = av_bsf_iterate(&iterator))
        platform::print("%s\n", filter->name);
    platform::print("\n");
}

void TranscoderListings::printProtocols()
{
    platform::print("Supported file protocols:\nInput:\n");
    void* iterator = nullptr;
    // The last argument selects the direction: 0 enumerates input protocols and 1 output ones; the
    // iterator must be reset between the two walks.
    while (const char* name = avio_enum_protocols(&iterator, 0))
        platform::print("  %s\n", name);
    platform::print("Output:\n");
    iterator = nullptr;
    while (const char* name = avio_enum_protocols(&iterator, 1))
        platform::print("  %s\n", name);
}

void TranscoderListings::printFilters()
{
    platform::print("Filters:\n"
                    "  T.. = Timeline support\n"
                    "  .S. = Slice threading\n"
                    "  ..C = Command support\n"
                    "  A = Audio input/output\n"
                    "  V = Video input/output\n"
                    "  N = Dynamic number and/or type of input/output\n"
                    "  | = Source or sink filter\n");
    void* iterator = nullptr;
    while (const AVFilter* filter = av_filter_iterate(&iterator)) {
        // A filter with one video input and one video output gives "V->V".
        const std::string pads = padTypes(filter, false) + "->" + padTypes(filter, true);
        // 'C' marks filters that provide a process_command callback.
        platform::print(" %c%c%c %-17s %-10s %s\n", filter->flags & AVFILTER_FLAG_SUPPORT_TIMELINE ? 'T' : '.',
            filter->flags & AVFILTER_FLAG_SLICE_THREADS ? 'S' : '.', filter->process_command ? 'C' : '.', filter->name,
            pads.c_str(), filter->description);
    }
}

void TranscoderListings::printPixelFormats()
{
    platform::print("Pixel formats:\n"
                    "I.... = Supported Input  format for conversion\n"
                    ".O... = Supported Output format for conversion\n"
                    "..H.. = Hardware accelerated format\n"
                    "...P. = Paletted format\n"
                    "....B = Bitstream format\n"
                    "FLAGS NAME            NB_COMPONENTS BITS_PER_PIXEL BIT_DEPTHS\n"
                    "-----\n");
    for (const AVPixFmtDescriptor* descriptor = nullptr; (descriptor = av_pix_fmt_desc_next(descriptor));) {
        const AVPixelFormat format = av_pix_fmt_desc_get_id(descriptor);
        // The depths of all components are joined by '-', e.g. "8-8-8" for three 8-bit components.
        std::string depths = std::to_string(descriptor->comp[0].depth);
        for (int component = 1; component < descriptor->nb_components; ++component)
            depths += "-" + std::to_string(descriptor->comp[component].depth);
        platform::print("%c%c%c%c%c %-16s       %d            %3d      %s\n", sws_isSupportedInput(format) ? 'I' : '.',
            sws_isSupportedOutput(format) ? 'O' : '.', descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL ? 'H' : '.',
            descriptor->flags & AV_PIX_FMT_FLAG_PAL ? 'P' : '.',
            descriptor->flags & AV_PIX_FMT_FLAG_BITSTREAM ? 'B' : '.', descriptor->name, descriptor->nb_components,
            av_get_bits_per_pixel(descriptor), depths.c_str());
    }
}
