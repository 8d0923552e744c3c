// Applying a material pass's render state: only what differs from the cache reaches OpenGL,
// and nothing is flushed (the caller is in the middle of a draw).
#include "lumora/video/gles2/COpenGLES2Driver.h"

#include "video/gles2/GLColorChannel.h"
#include "lumora/video/gles2/GLStateTables.h"

#include "lumora/video/material/SRenderPass.h"

namespace lumora::video {

using gltables::glValue;
using gltables::inTable;

// The flag is a reference to the driver's own cached member, so the OpenGL state and its cache
// change together. The call is sent without a test: callers check that the capability is on first.
void COpenGLES2Driver::disableCachedCap(unsigned cap, bool& cached)
{
    GL->Disable(cap);
    cached = false;
}

// Each capability group compares its detail values only while the pass enables it. A pass that
// disables the group leaves both OpenGL's values and the cached ones as they were, so the
// comparison still holds when a later pass enables it again.
void COpenGLES2Driver::applyPassRenderState(const detail::renderpass::SRenderState& s)
{
    // Blend.
    if (s.getBlendEnable()) {
        if (!BlendEnable) {
            GL->Enable(GL_BLEND);
            BlendEnable = true;
        }
        const E_BLEND_EQUATION equation = s.getBlendEquation();
        // Equations from EBE_SEPARATE on are not sent, and the cache then keeps the old value, so
        // it goes on naming what OpenGL really holds.
        if (equation != BlendEquation && equation < EBE_SEPARATE) {
            GL->BlendEquation(glValue(equation));
            BlendEquation = equation;
        }
        const E_BLEND_FACTOR src = s.getBlendFactorSrc();
        const E_BLEND_FACTOR dst = s.getBlendFactorDest();
        // One call sets both factors, so a change in either resends the pair. If one of them is
        // EBF_SEPARATE or above, neither is sent nor cached.
        if ((src != BlendSource || dst != BlendDestination) && src < EBF_SEPARATE && dst < EBF_SEPARATE) {
            GL->BlendFunc(glValue(src), glValue(dst));
            BlendSource = src;
            BlendDestination = dst;
        }
        if (s.BlendColor != BlendColor) {
            GL->BlendColor(channel(s.BlendColor.getRed()), channel(s.BlendColor.getGreen()),
                           channel(s.BlendColor.getBlue()), channel(s.BlendColor.getAlpha()));
            BlendColor = s.BlendColor;
        }
    } else if (BlendEnable) {
        disableCachedCap(GL_BLEND, BlendEnable);
    }

    // Face culling.
    if (s.getCullFaceEnable()) {
        if (!CullFaceEnable) {
            GL->Enable(GL_CULL_FACE);
            CullFaceEnable = true;
        }
        const E_FACE_SIDE side = s.getCullFace();
        // The range test comes before the table lookup, and a side past EFS_FRONT_AND_BACK leaves
        // both OpenGL and the cache unchanged.
        if (side != CullFace && side <= EFS_FRONT_AND_BACK) {
            GL->CullFace(glValue(side));
            CullFace = side;
        }
    } else if (CullFaceEnable) {
        disableCachedCap(GL_CULL_FACE, CullFaceEnable);
    }

    // Depth test.
    if (s.getDepthTestEnable()) {
        if (!DepthTestEnable) {
            GL->Enable(GL_DEPTH_TEST);
            DepthTestEnable = true;
        }
        const E_COMPARE_FUNC func = s.getDepthFunc();
        if (func != DepthFunc && func <= ECF_ALWAYS) {
            GL->DepthFunc(glValue(func));
            DepthFunc = func;
        }
    } else if (DepthTestEnable) {
        disableCachedCap(GL_DEPTH_TEST, DepthTestEnable);
    }

    // Polygon offset.
    if (s.getPolygonOffsetFillEnable() || s.getPolygonOffsetLineEnable() || s.getPolygonOffsetPointEnable()) {
        if (!PolygonOffsetFillEnable && s.getPolygonOffsetFillEnable()) {
            GL->Enable(GL_POLYGON_OFFSET_FILL);
            PolygonOffsetFillEnable = true;
        }
        // Factor and units travel in one call, so the pair is resent when either differs. With
        // cached values 1 and 1, a pass asking for 1 and 2 sends both.
        if (s.PolygonOffsetFactor != PolygonOffsetFactor || s.PolygonOffsetUnits != PolygonOffsetUnits) {
            GL->PolygonOffset(s.PolygonOffsetFactor, s.PolygonOffsetUnits);
            PolygonOffsetFactor = s.PolygonOffsetFactor;
            PolygonOffsetUnits = s.PolygonOffsetUnits;
        }
    } else if (PolygonOffsetFillEnable) {
        disableCachedCap(GL_POLYGON_OFFSET_FILL, PolygonOffsetFillEnable);
    }

    // Sample coverage.
    if (s.getSampleCoverageEnable()) {
        if (!SampleCoverageEnable) {
            GL->Enable(GL_SAMPLE_COVERAGE);
            SampleCoverageEnable = true;
        }
        const bool invert = s.getSampleCoverageInvert();
        // The inversion flag has no call of its own, so flipping it alone resends the coverage
        // value too.
        if (s.SampleCoverageValue != SampleCoverageValue || invert != SampleCoverageInvert) {
            GL->SampleCoverage(s.SampleCoverageValue, invert);
            SampleCoverageValue = s.SampleCoverageValue;
            SampleCoverageInvert = invert;
        }
    } else if (SampleCoverageEnable) {
        disableCachedCap(GL_SAMPLE_COVERAGE, SampleCoverageEnable);
    }

    // Stencil.
    if (s.getStencilTestEnable()) {
        if (!StencilTestEnable) {
            enableCap(GL_STENCIL_TEST, true);
            StencilTestEnable = true;
        }
        const E_COMPARE_FUNC func = s.getStencilFunc();
        // Function, reference and mask form one OpenGL call. Changing just the reference from 1 to
        // 2 resends the three together, while a function past ECF_ALWAYS holds back the reference
        // and mask as well.
        if (func <= ECF_ALWAYS &&
            (func != StencilFunc || s.getStencilFuncRef() != StencilRef || s.getStencilFuncMask() != StencilFuncMask)) {
            StencilFunc = func;
            StencilRef = s.getStencilFuncRef();
            StencilFuncMask = s.getStencilFuncMask();
            GL->StencilFunc(glValue(StencilFunc), StencilRef, StencilFuncMask);
        }
        const E_STENCIL_OP fail = s.getStencilOpFail();
        const E_STENCIL_OP zfail = s.getStencilOpZFail();
        const E_STENCIL_OP zpass = s.getStencilOpZPass();
        // The operations for stencil failure, depth failure and success are set by one call, so a
        // single difference resends them together.
        if (fail != StencilOpFail || zfail != StencilOpZFail || zpass != StencilOpZPass) {
            StencilOpFail = fail;
            StencilOpZFail = zfail;
            StencilOpZPass = zpass;
            GL->StencilOp(glValue(fail), glValue(zfail), glValue(zpass));
        }
    } else if (StencilTestEnable) {
        disableCachedCap(GL_STENCIL_TEST, StencilTestEnable);
    }

    // The states outside the groups.
    const E_FACE_WINDING winding = s.getFrontFace();
    // Winding, depth mask, line width and alpha to coverage have no enclosing enable test, so they
    // are compared on every call, even when culling or depth testing is off.
    if (winding != FrontFace) {
        sendFrontFace(winding);
        FrontFace = winding;
    }
    const bool depthMask = s.getDepthMask();
    // OpenGL applies the depth mask to depth clears as well as draws, so code elsewhere that
    // changes it must keep DepthMask in step.
    if (depthMask != DepthMask) {
        GL->DepthMask(depthMask);
        DepthMask = depthMask;
    }
    if (s.LineWidth != LineWidth) {
        GL->LineWidth(s.LineWidth);
        LineWidth = s.LineWidth;
    }
    // OpenGL ES 2.0 has no point size call. The value is stored here and reaches the shader as the
    // ESPT_POINT_SIZE uniform, so this must run before the automatic parameters are committed.
    PointSize = s.PointSize;
    // The polygon modes are recorded without a call, since OpenGL ES 2.0 has no glPolygonMode.
    PolygonModeFront = s.getPolygonModeFront();
    PolygonModeBack = s.getPolygonModeBack();
    const bool alphaToCoverage = s.getSampleAlphaToCoverageEnable();
    if (alphaToCoverage != SampleAlphaToCoverageEnable) {
        enableCap(GL_SAMPLE_ALPHA_TO_COVERAGE, alphaToCoverage);
        SampleAlphaToCoverageEnable = alphaToCoverage;
    }
}

} // namespace lumora::video
