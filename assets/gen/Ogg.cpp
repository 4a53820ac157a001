/*
 * Encodes a stereo Bus into an in-memory Ogg Vorbis byte stream with libvorbis and libogg. Setup
 * runs in the order the libraries need: the VBR encoder, the comment, the analysis state and
 * block, then the Ogg stream with the caller's serial. The three header packets go out first, then
 * the samples in 4096-frame chunks, with packets paged out as they are produced. Every library
 * object is cleared before the bytes are returned.
 */
#include "assets/gen/Ogg.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace gen {

std::vector<uint8_t> EncodeOgg(const Bus& song, float quality, int serial) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, kRate, quality) != 0) {
    vorbis_info_clear(&vi);
    throw std::runtime_error("libvorbisenc refused the encoder settings");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);

  std::vector<uint8_t> out;
  ogg_page og;
  ogg_packet op;
  auto writePage = [&](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };

  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&vd, &vc, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &headerComment);
  ogg_stream_packetin(&os, &headerCode);
  while (ogg_stream_flush(&os, &og) != 0) writePage(og);

  // Encodes every block the analyser has ready and pages out whatever is full; called after each
  // write so little is buffered.
  auto drain = [&]() {
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) writePage(og);
      }
    }
  };
  const size_t n = song.Length();
  const size_t chunk = 4096;
  for (size_t pos = 0; pos < n; pos += chunk) {
    size_t count = std::min(chunk, n - pos);
    float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
      buffer[0][i] = static_cast<float>(song.l[pos + i]);
      buffer[1][i] = static_cast<float>(song.r[pos + i]);
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(count));
    drain();
  }
  // After this zero-length write, the final drain emits the last packet marked as the end of the
  // stream.
  vorbis_analysis_wrote(&vd, 0);  // end of stream
  drain();
  while (ogg_stream_flush(&os, &og) != 0) writePage(og);

  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace gen
