#!/usr/bin/env python3
"""Writes the binary FBX fixtures byte by byte from the format's structure, without
our writer: a small rigged, skinned and animated scene in binary 7.4 (one compressed
and raw arrays), 7.5 (64-bit record offsets) and 6.1. The ASCII fixtures beside them
hold the same scene and are written by hand.

    python3 make_fixtures.py        (run in this folder)
"""
import struct
import zlib

MAGIC = b"Kaydara FBX Binary  \x00\x1a\x00"
SEP = b"\x00\x01"


def value(v):
    kind, data = v[0], v[1]
    if kind == "I":
        return b"I" + struct.pack("<i", data)
    if kind == "L":
        return b"L" + struct.pack("<q", data)
    if kind == "D":
        return b"D" + struct.pack("<d", data)
    if kind == "C":
        return b"C" + struct.pack("<B", data)
    if kind in ("S", "R"):
        raw = data if isinstance(data, bytes) else data.encode()
        return kind.encode() + struct.pack("<I", len(raw)) + raw
    # arrays: (kind, list, compress)
    fmt = {"d": "d", "f": "f", "i": "i", "l": "q"}[kind]
    raw = struct.pack("<%d%s" % (len(data), fmt), *data)
    if len(v) > 2 and v[2]:
        packed = zlib.compress(raw)
        return kind.encode() + struct.pack("<III", len(data), 1, len(packed)) + packed
    return kind.encode() + struct.pack("<III", len(data), 0, len(raw)) + raw


def record(node, start, wide):
    name, props, children = node
    head = 25 if wide else 13
    word = "<Q" if wide else "<I"
    body = b"".join(value(p) for p in props)
    pos = start + head + len(name) + len(body)
    nested = b""
    if children or not props:
        for child in children:
            r = record(child, pos + len(nested), wide)
            nested += r
        nested += b"\x00" * head
    end = pos + len(nested)
    return (struct.pack(word, end) + struct.pack(word, len(props)) + struct.pack(word, len(body)) +
            bytes([len(name)]) + name.encode() + body + nested)


def document(nodes, version):
    wide = version >= 7500
    out = MAGIC + struct.pack("<I", version)
    for n in nodes:
        out += record(n, len(out), wide)
    out += b"\x00" * (25 if wide else 13)
    # A footer as writers leave it; readers do not need it.
    out += b"\x00" * 16 + struct.pack("<I", version) + b"\x00" * 120
    return out


def N(name, *props, children=()):
    return (name, list(props), list(children))


def P70(*props):
    return N("Properties70", children=[N("P", *p) for p in props])


def S(s):
    return ("S", s)


def I(i):
    return ("I", i)


def L(i):
    return ("L", i)


def D(d):
    return ("D", d)


def oname(name, cls):
    return ("S", name.encode() + SEP + cls.encode())


IDENTITY = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0]
LINK = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 90.0, 0, 1.0]
SECOND = 46186158000


def scene7(version):
    big = version == 7400  # 7.4 compresses its vertex and key arrays, 7.5 leaves all raw
    return [
        N("FBXHeaderExtension", children=[
            N("FBXHeaderVersion", I(1003)), N("FBXVersion", I(version)), N("EncryptionType", I(0)),
            N("Creator", S("hand-made fixture"))]),
        N("GlobalSettings", children=[N("Version", I(1000)),
                                      P70([S("UpAxis"), S("int"), S("Integer"), S(""), I(1)])]),
        N("Objects", children=[
            N("Model", L(100), oname("Hips", "Model"), S("LimbNode"), children=[
                N("Version", I(232)),
                P70([S("Lcl Translation"), S("Lcl Translation"), S(""), S("A"), D(0), D(90), D(0)],
                    [S("Joint_Id"), S("int"), S("Integer"), S("U"), I(7)],
                    [S("Figure_Name"), S("KString"), S(""), S("U"), S("Dancer")]),
                N("Shading", ("C", 1)), N("Culling", S("CullingOff"))]),
            N("NodeAttribute", L(101), oname("Hips", "NodeAttribute"), S("Root"),
              children=[N("TypeFlags", S("Skeleton"))]),
            N("Model", L(110), oname("Spine", "Model"), S("LimbNode"), children=[
                P70([S("Lcl Translation"), S("Lcl Translation"), S(""), S("A"), D(0), D(10), D(0)])]),
            N("NodeAttribute", L(111), oname("Spine", "NodeAttribute"), S("LimbNode"),
              children=[N("TypeFlags", S("Skeleton"))]),
            N("Model", L(200), oname("Body", "Model"), S("Mesh"), children=[N("Version", I(232))]),
            N("Geometry", L(201), oname("Body", "Geometry"), S("Mesh"), children=[
                N("Vertices", ("d", [0.0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], big)),
                N("PolygonVertexIndex", ("i", [0, 1, 2, -4])),
                N("LayerElementNormal", I(0), children=[
                    N("Version", I(101)), N("Name", S("")),
                    N("MappingInformationType", S("ByControlPoint")),
                    N("ReferenceInformationType", S("Direct")),
                    N("Normals", ("d", [0.0, 0, 1] * 4))]),
                N("LayerElementUV", I(0), children=[
                    N("Name", S("DiffuseUV")),
                    N("MappingInformationType", S("ByPolygonVertex")),
                    N("ReferenceInformationType", S("IndexToDirect")),
                    N("UV", ("d", [0.0, 0, 1, 0, 1, 1, 0, 1])),
                    N("UVIndex", ("i", [0, 1, 2, 3]))]),
                N("LayerElementMaterial", I(0), children=[
                    N("MappingInformationType", S("AllSame")),
                    N("ReferenceInformationType", S("IndexToDirect")),
                    N("Materials", ("i", [0]))]),
                N("Layer", I(0), children=[N("Version", I(100))])]),
            N("Deformer", L(300), oname("Skin", "Deformer"), S("Skin"), children=[N("Version", I(101))]),
            N("Deformer", L(310), oname("Hips", "SubDeformer"), S("Cluster"), children=[
                N("Indexes", ("i", [0, 1])), N("Weights", ("d", [1.0, 0.5])),
                N("Transform", ("d", IDENTITY)), N("TransformLink", ("d", LINK))]),
            N("Material", L(400), oname("Skin", "Material"), S(""), children=[
                N("ShadingModel", S("phong")),
                P70([S("DiffuseColor"), S("Color"), S(""), S("A"), D(0.8), D(0.6), D(0.4)],
                    [S("Shininess"), S("double"), S("Number"), S(""), D(20)])]),
            N("Texture", L(500), oname("Skin", "Texture"), S(""), children=[
                N("FileName", S("skin.jpg")), N("RelativeFilename", S("skin.jpg"))]),
            N("Video", L(510), oname("Skin", "Video"), S("Clip"), children=[N("FileName", S("skin.jpg"))]),
            N("AnimationStack", L(600), oname("Dance", "AnimStack"), S(""), children=[
                P70([S("LocalStart"), S("KTime"), S("Time"), S(""), L(0)],
                    [S("LocalStop"), S("KTime"), S("Time"), S(""), L(SECOND)])]),
            N("AnimationLayer", L(601), oname("BaseLayer", "AnimLayer"), S("")),
            N("AnimationCurveNode", L(610), oname("R", "AnimCurveNode"), S(""), children=[
                P70([S("d|X"), S("Number"), S(""), S("A"), D(0)],
                    [S("d|Y"), S("Number"), S(""), S("A"), D(0)],
                    [S("d|Z"), S("Number"), S(""), S("A"), D(0)])]),
            N("AnimationCurve", L(611), oname("", "AnimCurve"), S(""), children=[
                N("Default", D(0)), N("KeyVer", I(4008)),
                N("KeyTime", ("l", [0, SECOND // 2, SECOND], big)),
                N("KeyValueFloat", ("f", [0.0, 45.0, 90.0])),
                N("KeyAttrFlags", ("i", [4])),
                N("KeyAttrDataFloat", ("f", [0.0, 0.0, 0.0, 0.0])),
                N("KeyAttrRefCount", ("i", [3]))])]),
        N("Connections", children=[N("C", *c) for c in [
            (S("OO"), L(100), L(0)), (S("OO"), L(101), L(100)), (S("OO"), L(110), L(100)),
            (S("OO"), L(111), L(110)), (S("OO"), L(200), L(0)), (S("OO"), L(201), L(200)),
            (S("OO"), L(400), L(200)), (S("OO"), L(300), L(201)), (S("OO"), L(310), L(300)),
            (S("OO"), L(100), L(310)), (S("OP"), L(500), L(400), S("DiffuseColor")),
            (S("OO"), L(510), L(500)), (S("OO"), L(601), L(600)), (S("OO"), L(610), L(601)),
            (S("OP"), L(610), L(110), S("Lcl Rotation")), (S("OP"), L(611), L(610), S("d|X"))]]),
        N("Takes", children=[N("Current", S("Dance"))]),
    ]


def P60(*props):
    return N("Properties60", children=[N("Property", *p) for p in props])


def scene61():
    C = lambda letter: ("C", ord(letter))
    return [
        N("FBXHeaderExtension", children=[
            N("FBXHeaderVersion", I(1003)), N("FBXVersion", I(6100)), N("EncryptionType", I(0))]),
        N("Objects", children=[
            N("Model", S("Model::Hips"), S("Limb"), children=[
                N("Version", I(232)),
                P60([S("Lcl Translation"), S("Lcl Translation"), S("A+"), D(0), D(90), D(0)],
                    [S("Joint_Id"), S("int"), S("A+U"), I(7)],
                    [S("Figure_Name"), S("KString"), S("A+U"), S("Dancer")])]),
            N("Model", S("Model::Spine"), S("Limb"), children=[
                P60([S("Lcl Translation"), S("Lcl Translation"), S("A+"), D(0), D(10), D(0)])]),
            N("Model", S("Model::Body"), S("Mesh"), children=[
                N("Vertices", ("d", [0.0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0])),
                N("PolygonVertexIndex", ("i", [0, 1, 2, -4])),
                N("LayerElementNormal", I(0), children=[
                    N("MappingInformationType", S("ByVertice")),
                    N("ReferenceInformationType", S("Direct")),
                    N("Normals", ("d", [0.0, 0, 1] * 4))]),
                N("LayerElementUV", I(0), children=[
                    N("Name", S("DiffuseUV")),
                    N("MappingInformationType", S("ByPolygonVertex")),
                    N("ReferenceInformationType", S("IndexToDirect")),
                    N("UV", ("d", [0.0, 0, 1, 0, 1, 1, 0, 1])),
                    N("UVIndex", ("i", [0, 1, 2, 3]))]),
                N("LayerElementMaterial", I(0), children=[
                    N("MappingInformationType", S("AllSame")),
                    N("ReferenceInformationType", S("IndexToDirect")),
                    N("Materials", ("i", [0]))])]),
            N("Deformer", S("Deformer::Skin"), S("Skin")),
            N("Deformer", S("SubDeformer::Cluster Hips"), S("Cluster"), children=[
                N("Mode", S("Total1")),
                N("Indexes", ("i", [0, 1])), N("Weights", ("d", [1.0, 0.5])),
                N("Transform", ("d", IDENTITY)), N("TransformLink", ("d", LINK))]),
            N("Material", S("Material::Skin"), S(""), children=[
                N("ShadingModel", S("phong")),
                P60([S("DiffuseColor"), S("Color"), S("A"), D(0.8), D(0.6), D(0.4)],
                    [S("Shininess"), S("double"), S(""), D(20)])]),
            N("Texture", S("Texture::Skin"), S("TextureVideoClip"), children=[
                N("FileName", S("skin.jpg")), N("RelativeFilename", S("skin.jpg"))])]),
        N("Connections", children=[N("Connect", *c) for c in [
            (S("OO"), S("Model::Hips"), S("Model::Scene")), (S("OO"), S("Model::Spine"), S("Model::Hips")),
            (S("OO"), S("Model::Body"), S("Model::Scene")), (S("OO"), S("Material::Skin"), S("Model::Body")),
            (S("OO"), S("Texture::Skin"), S("Material::Skin")), (S("OO"), S("Deformer::Skin"), S("Model::Body")),
            (S("OO"), S("SubDeformer::Cluster Hips"), S("Deformer::Skin")),
            (S("OO"), S("Model::Hips"), S("SubDeformer::Cluster Hips"))]]),
        N("Takes", children=[
            N("Current", S("Dance")),
            N("Take", S("Dance"), children=[
                N("LocalTime", L(0), L(SECOND)),
                N("Model", S("Model::Spine"), children=[
                    N("Channel", S("Transform"), children=[
                        N("Channel", S("R"), children=[
                            N("Channel", S("X"), children=[
                                N("Default", D(0)), N("KeyCount", I(3)),
                                N("Key", L(0), D(0), C("L"), L(SECOND // 2), D(45), C("L"),
                                  L(SECOND), D(90), C("L"))])])])])])]),
    ]


if __name__ == "__main__":
    for name, nodes, version in [("scene_74.fbx", scene7(7400), 7400), ("scene_75.fbx", scene7(7500), 7500),
                                 ("scene_61.fbx", scene61(), 6100)]:
        with open(name, "wb") as f:
            f.write(document(nodes, version))
