// The shape models cube kinds are drawn with: a reshapeable six-faced box
// (CubeModel) and two crossed two-sided quads for plants (FlatModel). Both
// hold geometry in the cube's own frame, 0 to 100 engine units on each axis.
#pragma once

#include <S3DVertex.h>
#include <CMeshBuffer.h>

#include <array>
#include <cstdint>
#include <vector>

namespace cubemodel {
// Face numbers: 0 front (-z), 1 back (+z), 2 left (-x), 3 right (+x), 4 top (+y), 5 bottom (-y).
extern const irr::core::vector3df faceNormals[6];
// The model face whose geometry becomes output face `out` when a cube faces `direction` (0-3).
int remapFace(int direction, int out);
// A position turned about the cube's vertical centre line for a direction.
void turnVertex(irr::video::S3DVertex& v, int direction);
} // namespace cubemodel

struct ModelFace {
    int id = 0;
    std::vector<irr::video::S3DVertex> vertices;
    std::vector<irr::u16> indices;
    bool shown = true;
    bool hidden = false;
};

class CubeModel {
public:
    explicit CubeModel(float size);
    ~CubeModel();
    CubeModel(const CubeModel&) = delete;
    CubeModel& operator=(const CubeModel&) = delete;

    int faceCount() const { return int(faces_.size()); }
    const ModelFace& face(int f) const { return faces_[std::size_t(f)]; }

    // The face's vertices (after remapping for directions 1-3), changeable in place; null when out of range.
    std::vector<irr::video::S3DVertex>* getFaceVertices(int face, int direction = 0);
    void setFaceHidden(int face, bool hidden);
    void clearFace(int face);

    // The shown, unhidden faces turned by the direction, into the model's own
    // buffer or (for a second thread) into the caller's.
    irr::scene::SMeshBuffer* build(int direction, const bool shown[6]);
    void build(int direction, const bool shown[6], irr::scene::SMeshBuffer& out) const;

    void rotate(int direction);
    void moveFace(int face, float d);
    void movePositions(int face, float d);
    // Nine floats per vertex (x, y, z in engine units, four unused, u, v).
    bool addFaceGeometry(const float* vertexRecords, int vertexCount, const irr::u16* indices, int indexCount,
                         int face);
    void copyFrom(const CubeModel& other);
    void updateBox();

    std::array<float, 3> getBoxMin() const { return boxMin_; }
    std::array<float, 3> getBoxSize() const { return boxSize_; }

private:
    void shiftFace(int face, float d, bool moveTexture);

    irr::scene::SMeshBuffer* out_;
    std::vector<ModelFace> faces_;
    std::array<float, 3> boxMin_{};
    std::array<float, 3> boxSize_{};
};

class FlatModel {
public:
    explicit FlatModel(float size);
    FlatModel(const FlatModel& other); // its own buffer, for a thread that colours it
    FlatModel& operator=(const FlatModel&) = delete;
    ~FlatModel();

    // The four vertices of face 0 or 1 inside the buffer.
    irr::video::S3DVertex* getFaceVertices(int face);
    static bool setFaceColour(irr::video::S3DVertex* faceVertices, irr::u32 red, irr::u32 green, irr::u32 blue);
    irr::scene::SMeshBuffer* buffer() const { return buffer_; }

private:
    irr::scene::SMeshBuffer* buffer_;
};
