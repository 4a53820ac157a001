// Writes a seed corpus for the load fuzzer into the folder given: small sound images in every BMP depth
// the decoder takes, a PNG, and a text .x mesh, each behind the byte that picks its loader.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low n bytes of v little-endian at b[at..at+n), as BMP headers need; b must already be
// long enough, and bytes of v above n are dropped.
void Put(Bytes& b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Rows are padded to whole 4-byte words: width 5 at 4 bits gives (20+31)/32*4 = 4 bytes, and at 24
// bits gives (120+31)/32*4 = 16. Depths up to 8 carry 2^bits palette entries of 4 bytes, so 8 bits
// puts the pixels at 54+1024 = 1078.
Bytes Bmp(int width, int height, int bits) {
    const int palette = bits <= 8 ? 1 << bits : 0;
    const uint32_t row = (uint32_t(width) * bits + 31) / 32 * 4;
    const uint32_t offset = 54 + 4 * palette;
    Bytes b(offset + row * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put(b, 2, uint32_t(b.size()), 4);
    Put(b, 10, offset, 4);
    Put(b, 14, 40, 4);
    Put(b, 18, uint32_t(width), 4);
    Put(b, 22, uint32_t(height), 4);
    Put(b, 26, 1, 2);
    Put(b, 28, uint32_t(bits), 2);
    // The image-size field matches the padded rows exactly, so a decoder that checks it against
    // the file finds them equal.
    Put(b, 34, row * height, 4);
    for (int i = 0; i < palette; ++i) Put(b, 54 + 4 * i, 0x010203u * uint32_t(i), 4);
    // Pixel bytes vary with their position (i*37, cut to a byte), so the seed is not one flat
    // colour.
    for (size_t i = offset; i < b.size(); ++i) b[i] = uint8_t(i * 37);
    return b;
}

// A 2x2 RGB PNG.
const Bytes kPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xC0, 0x00, 0xC2, 0x0C, 0xFF, 0x81, 0x00, 0x00, 0x1F, 0xEE,
    0x05, 0xFB, 0x0B, 0xD9, 0x68, 0x8B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

const char kMesh[] =
    "xof 0303txt 0032\nMesh M {\n4;\n-1.0;-1.0;0.0;,\n-1.0;1.0;0.0;,\n1.0;1.0;0.0;,\n1.0;-1.0;0.0;;\n"
    "2;\n3;0,1,2;,\n3;0,2,3;;\nMeshNormals {\n1;\n0.0;0.0;-1.0;;\n2;\n3;0,0,0;,\n3;0,0,0;;\n}\n"
    "MeshMaterialList {\n1;\n2;\n0,0;;\nMaterial {\n1.0;1.0;1.0;1.0;;\n0.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;\n"
    "TextureFilename {\n\"tex.bmp\";\n}\n}\n}\nMeshTextureCoords "
    "{\n4;\n0.0;1.0;,\n0.0;0.0;,\n1.0;0.0;,\n1.0;1.0;;\n}\n}\n";

// The first byte picks the loader in the fuzzer (0 texture .bmp, 1 .png, 2 height map, 3 .x mesh),
// and the file follows it unchanged.
void Write(const std::string& folder, const std::string& name, uint8_t use, const Bytes& body) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.put(char(use));
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_load_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        Write(folder, "bmp-" + std::to_string(bits), 0, Bmp(5, 3, bits));
        // Height maps get a 9x9 image at each depth.
        Write(folder, "height-" + std::to_string(bits), 2, Bmp(9, 9, bits));
    }
    Write(folder, "png", 1, kPng);
    // sizeof counts the closing NUL, so one is taken off to keep it out of the mesh text.
    Write(folder, "mesh", 3, Bytes(kMesh, kMesh + sizeof kMesh - 1));
    return 0;
}
