#pragma once
// Fixed texts both ends of the live link's connections share: the handshake identifiers of the
// scene link, the daemon's markers and request magic, and the link version.

namespace vorn_link_protocol {

// 16 characters each, sent without terminator.
inline constexpr char kClientIdentifier[] = "SOLMERE-LINK-CLI";
inline constexpr char kPeerIdentifier[] = "SOLMERE-LINK-RND";
static_assert(sizeof kClientIdentifier == 17 && sizeof kPeerIdentifier == 17, "16 characters");

inline constexpr int kLinkVersion = 1;

// The daemon's request marker (17 characters), its answer (the marker and a 3-character
// suffix) and the 5-byte request magic (four letters and a digit).
inline constexpr char kDaemonRequest[] = "SOLMERE-DAEMON-RQ";
inline constexpr char kDaemonAnswer[] = "SOLMERE-DAEMON-RQ-OK";
inline constexpr char kRequestMagic[] = "VQRY1";
static_assert(sizeof kDaemonRequest == 18 && sizeof kDaemonAnswer == 21 && sizeof kRequestMagic == 6,
              "sizes");

inline constexpr int kDefaultDaemonPort = 3241;

}  // namespace vorn_link_protocol
