# Builds a presentation from a template in a LibreOffice started by the
# program (it connects through the pipe the job names), then ends that
# LibreOffice.
#
#   python3 qvslides.py JOB.json
#
# The job (written by platform/slides): the working copy to open ("work":
# the template or the presentation appended to), the template ("template"),
# whether the working copy is the template ("fromTemplate": its slides after
# the first go first), whether the template's own first slide goes at the
# end ("dropFirst"), the slides to add and the file to write ("output"),
# saved with the filter "filter". Each slide copies a template slide
# ("templateSlide", from 1) to the end and fills it shape by shape: a text
# box whose alternative text is "transcript title" or "transcript text"
# (any case) gets "title" or "text" when the slide has one; the media
# object is replaced by a media object linking "video", in its place and
# size, set to play when the slide is shown; a picture is removed.
#
# Exit status 0 when the output was written; otherwise 1, with the reason
# on standard error.
import json
import os
import sys
import time

import uno
from com.sun.star.awt import Point, Size
from com.sun.star.beans import NamedValue, PropertyValue

READONLY = 16
TEXT_SHAPES = ("com.sun.star.drawing.TextShape", "com.sun.star.drawing.CustomShape",
               "com.sun.star.drawing.RectangleShape", "com.sun.star.presentation.TitleTextShape",
               "com.sun.star.presentation.OutlinerShape", "com.sun.star.presentation.SubtitleShape")
MEDIA_SHAPES = ("com.sun.star.drawing.MediaShape", "com.sun.star.presentation.MediaShape")
PICTURE_SHAPES = ("com.sun.star.drawing.GraphicObjectShape", "com.sun.star.presentation.GraphicObjectShape")
# Properties a copied shape does not take over: its place in the order, its
# geometry (set on its own) and the media and pictures it would share.
NOT_COPIED = {"ZOrder", "Transformation", "MediaURL", "PrivateStream", "PrivateTempFileURL", "Graphic",
              "FallbackGraphic", "ShapeUserDefinedAttributes", "AnimationPath", "Position", "Size"}


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def named(name, value):
    v = NamedValue()
    v.Name = name
    v.Value = value
    return v


def constant(name):
    return uno.getConstantByName(name)


def connect(pipe, deadline):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    while True:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if time.monotonic() >= deadline:
                raise
            time.sleep(0.05)


def load(desktop, path):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                       (prop("Hidden", True), prop("ReadOnly", False)))
    if doc is None:
        raise RuntimeError("LibreOffice cannot open %s" % path)
    return doc


def alternative_text(shape):
    # PowerPoint's alternative text arrives as the description (or, from
    # some files, the title).
    for name in ("Description", "Title"):
        try:
            text = getattr(shape, name)
        except Exception:
            text = ""
        if text:
            return text.strip()
    return ""


def box_role(shape):
    if shape.ShapeType not in TEXT_SHAPES:
        return None
    text = alternative_text(shape)
    if not text:
        # LibreOffice's 97-2003 export keeps no alternative text: a box
        # without any is known by its own text, which the template's boxes
        # say too.
        try:
            text = shape.String.strip()
        except Exception:
            text = ""
    text = text.lower()
    if text in ("transcript title", "transcript text"):
        return text
    return None


def copy_shape(doc, source, page):
    shape = doc.createInstance(source.ShapeType)
    page.add(shape)
    info = source.PropertySetInfo
    for p in info.Properties:
        if p.Attributes & READONLY or p.Name in NOT_COPIED:
            continue
        try:
            shape.setPropertyValue(p.Name, source.getPropertyValue(p.Name))
        except Exception:
            pass  # a property the new shape refuses keeps its default
    shape.Position = source.Position
    shape.Size = source.Size
    if source.ShapeType in TEXT_SHAPES:
        try:
            shape.String = source.String
        except Exception:
            pass
    return shape


def copy_template_slide(doc, template, number):
    pages = doc.DrawPages
    source = template.DrawPages.getByIndex(number - 1)
    page = pages.insertNewByIndex(pages.Count - 1)
    for i in range(source.Count):
        copy_shape(doc, source.getByIndex(i), page)
    return page


def play_on_entry(smgr, ctx, page, shape):
    # The media starts with the slide: a play command after the previous
    # effect in the slide's main sequence.
    types = "com.sun.star.presentation.EffectNodeType."
    root = page.AnimationNode
    root.UserData = (named("node-type", constant(types + "TIMING_ROOT")),)
    sequence = None
    children = root.createEnumeration()
    while children.hasMoreElements():
        child = children.nextElement()
        for data in child.UserData:
            if data.Name == "node-type" and data.Value == constant(types + "MAIN_SEQUENCE"):
                sequence = child
    if sequence is None:
        sequence = smgr.createInstanceWithContext("com.sun.star.animations.SequenceTimeContainer", ctx)
        sequence.UserData = (named("node-type", constant(types + "MAIN_SEQUENCE")),)
        root.appendChild(sequence)
    outer = smgr.createInstanceWithContext("com.sun.star.animations.ParallelTimeContainer", ctx)
    outer.Begin = 0.0
    inner = smgr.createInstanceWithContext("com.sun.star.animations.ParallelTimeContainer", ctx)
    inner.Begin = 0.0
    command = smgr.createInstanceWithContext("com.sun.star.animations.Command", ctx)
    command.Command = constant("com.sun.star.presentation.EffectCommands.PLAY")
    command.Target = shape
    command.Begin = 0.0
    command.UserData = (named("node-type", constant(types + "AFTER_PREVIOUS")),
                        named("preset-class", constant("com.sun.star.presentation.EffectPresetClass.MEDIACALL")),
                        named("preset-id", "ooo-media-start"))
    inner.appendChild(command)
    outer.appendChild(inner)
    sequence.appendChild(outer)


def fill(smgr, ctx, doc, page, slide):
    # The shapes the copy had, taken first: filling adds and removes shapes,
    # and what it adds is never visited.
    for shape in [page.getByIndex(i) for i in range(page.Count)]:
        kind = shape.ShapeType
        if kind in MEDIA_SHAPES:
            video = slide.get("video")
            if video:
                media = doc.createInstance("com.sun.star.drawing.MediaShape")
                page.add(media)
                media.MediaURL = uno.systemPathToFileUrl(video)
                media.Position = Point(shape.Position.X, shape.Position.Y)
                media.Size = Size(shape.Size.Width, shape.Size.Height)
                play_on_entry(smgr, ctx, page, media)
            page.remove(shape)
        elif kind in PICTURE_SHAPES:
            page.remove(shape)
        else:
            role = box_role(shape)
            if role == "transcript title" and slide.get("title") is not None:
                shape.String = slide["title"]
            elif role == "transcript text" and slide.get("text") is not None:
                shape.String = slide["text"]


def build(job, deadline):
    ctx = connect(job["pipe"], deadline)
    smgr = ctx.ServiceManager
    desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    try:
        doc = load(desktop, job["work"])
        template = doc if job["fromTemplate"] else load(desktop, job["template"])
        pages = doc.DrawPages
        if job["fromTemplate"]:
            while pages.Count > 1:
                pages.remove(pages.getByIndex(pages.Count - 1))
        for slide in job["slides"]:
            number = int(slide.get("templateSlide", 1))
            if number < 1 or number > template.DrawPages.Count:
                raise RuntimeError("the template has no slide %d" % number)
            page = copy_template_slide(doc, template, number)
            fill(smgr, ctx, doc, page, slide)
        if job["dropFirst"] and pages.Count > 1:
            pages.remove(pages.getByIndex(0))
        doc.storeToURL(uno.systemPathToFileUrl(job["output"]), (prop("FilterName", job["filter"]),))
        if template is not doc:
            template.close(True)
        doc.close(True)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes with LibreOffice


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: qvslides.py JOB.json\n")
        return 2
    with open(sys.argv[1], "rb") as f:
        job = json.loads(f.read().decode("utf-8", "surrogateescape"))
    try:
        build(job, time.monotonic() + float(job.get("connectSeconds", 60)))
    except Exception as e:
        sys.stderr.write("%s: %s\n" % (type(e).__name__, e))
        return 1
    if not os.path.isfile(job["output"]) or os.path.getsize(job["output"]) == 0:
        sys.stderr.write("LibreOffice wrote nothing\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
