// Sharp pixel upscale: every pixel of the machine's picture becomes a flat block of screen
// pixels at any scale, even a fractional one; only the one screen pixel that straddles the
// border between two blocks takes a blend of both, so the blocks keep an even width
// without the shimmer of nearest-neighbour scaling or the blur of bilinear.
#ifdef GL_ES
precision mediump float;
#endif

varying vec2 texel; // position in the picture, in its own pixels

#ifdef VERTEX
attribute vec2 VertexCoord;
attribute vec2 TexCoord;
uniform mat4 MVPMatrix;
uniform vec2 TextureSize;

void main()
{
    gl_Position = MVPMatrix * vec4(VertexCoord, 0.0, 1.0);
    texel = TexCoord * TextureSize;
}
#endif

#ifdef FRAGMENT
uniform sampler2D Texture;
uniform vec2 TextureSize;
uniform vec2 OutputSize;
uniform bool grayscale;

void main()
{
    // Screen pixels per picture pixel; the blend band is one screen pixel wide.
    vec2 scale = max(OutputSize / TextureSize, vec2(1.0));
    vec2 offset = clamp((fract(texel) - 0.5) * scale, -0.5, 0.5);
    vec4 color = texture2D(Texture, (floor(texel) + 0.5 + offset) / TextureSize);

    if (grayscale) {
        float luma = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722));
        color.rgb = vec3(luma);
    }
    gl_FragColor = vec4(color.rgb, 1.0);
}
#endif
