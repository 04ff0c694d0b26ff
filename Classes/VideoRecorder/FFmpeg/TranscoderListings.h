#pragma once

// What the informational options print: the lists of the FFmpeg libraries this process runs on,
// laid out as that release's own command-line tool lays them out, so that a script reading one
// reads the other. Container formats are those of libavformat (capture devices are not loaded).
namespace TranscoderListings {

void printVersion();
void printLicence();
void printFormats();
void printCodecs();
void printBitstreamFilters();
void printProtocols();
void printFilters();
void printPixelFormats();

}
