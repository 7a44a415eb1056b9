#pragma once

namespace hub::deployment
{
/** The de-reverb model this build ships with: where the maker's model host publishes it and the SHA-256
    of the published file. Deployment values of this build, kept here alone; a model manifest file on disk
    (see modelManifestOverrideFile) replaces them without a rebuild. */
inline constexpr const char* modelUrl = "https://models.ombrix.test/brel/deecho_dereverb.onnx";
inline constexpr const char* modelSha256 = "abb82f23eab18736125a7f6553e224374bd66a4534c8e51d4fdf3bca688e0653";
inline constexpr const char* modelFileName = "deecho_dereverb.onnx";
inline constexpr int modelSizeMb = 106;
} // namespace hub::deployment
