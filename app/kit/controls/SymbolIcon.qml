import QtQuick

// The few symbols the screens show, drawn as simple vector shapes in one
// colour: "lock.fill", "lock.trianglebadge.exclamationmark",
// "wifi.exclamationmark", "bubble.left.and.bubble.right.fill" and
// "checkmark.shield.fill".
Canvas {
    id: icon

    property string name
    property color color: "black"
    // Like a font size: the symbol is about this tall.
    property real pointSize: 44

    implicitWidth: Math.round(pointSize * 1.15)
    implicitHeight: implicitWidth
    Accessible.role: Accessible.Graphic
    Accessible.ignored: true

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function roundedRect(ctx, x, y, w, h, r) {
        ctx.beginPath()
        ctx.moveTo(x + r, y)
        ctx.arcTo(x + w, y, x + w, y + h, r)
        ctx.arcTo(x + w, y + h, x, y + h, r)
        ctx.arcTo(x, y + h, x, y, r)
        ctx.arcTo(x, y, x + w, y, r)
        ctx.closePath()
    }

    function lock(ctx, u, left, top, width) {
        const shackle = width * 0.33
        ctx.lineWidth = width * 0.15
        ctx.beginPath()
        ctx.moveTo(left + width / 2 - shackle, top + width * 0.75)
        ctx.lineTo(left + width / 2 - shackle, top + shackle + ctx.lineWidth / 2)
        ctx.arc(left + width / 2, top + shackle + ctx.lineWidth / 2, shackle, Math.PI, 0, false)
        ctx.lineTo(left + width / 2 + shackle, top + width * 0.75)
        ctx.stroke()
        roundedRect(ctx, left, top + width * 0.68, width, width * 0.82, width * 0.13)
        ctx.fill()
    }

    function bubble(ctx, x, y, w, h, tailLeft) {
        roundedRect(ctx, x, y, w, h, h * 0.3)
        ctx.moveTo(tailLeft ? x + w * 0.18 : x + w * 0.82, y + h * 0.8)
        ctx.lineTo(tailLeft ? x + w * 0.04 : x + w * 0.96, y + h * 1.28)
        ctx.lineTo(tailLeft ? x + w * 0.45 : x + w * 0.55, y + h * 0.9)
        ctx.closePath()
    }

    onPaint: {
        const ctx = getContext("2d")
        const u = Math.min(width, height)
        ctx.reset()
        ctx.fillStyle = icon.color
        ctx.strokeStyle = icon.color
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        switch (icon.name) {
        case "lock.fill":
            lock(ctx, u, u * 0.2, u * 0.06, u * 0.6)
            break
        case "lock.trianglebadge.exclamationmark":
            lock(ctx, u, u * 0.04, u * 0.1, u * 0.5)
            // The badge stands out of the lock by a gap of the background.
            ctx.globalCompositeOperation = "destination-out"
            ctx.lineWidth = u * 0.08
            ctx.beginPath()
            ctx.moveTo(u * 0.72, u * 0.44)
            ctx.lineTo(u * 0.98, u * 0.94)
            ctx.lineTo(u * 0.46, u * 0.94)
            ctx.closePath()
            ctx.fill()
            ctx.stroke()
            ctx.globalCompositeOperation = "source-over"
            ctx.lineWidth = u * 0.05
            ctx.beginPath()
            ctx.moveTo(u * 0.72, u * 0.5)
            ctx.lineTo(u * 0.94, u * 0.92)
            ctx.lineTo(u * 0.5, u * 0.92)
            ctx.closePath()
            ctx.fill()
            ctx.stroke()
            ctx.globalCompositeOperation = "destination-out"
            ctx.lineWidth = u * 0.05
            ctx.beginPath()
            ctx.moveTo(u * 0.72, u * 0.64)
            ctx.lineTo(u * 0.72, u * 0.78)
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(u * 0.72, u * 0.86, u * 0.03, 0, 2 * Math.PI)
            ctx.fill()
            ctx.globalCompositeOperation = "source-over"
            break
        case "wifi.exclamationmark":
            ctx.lineWidth = u * 0.08
            for (const radius of [0.2, 0.36, 0.52]) {
                ctx.beginPath()
                ctx.arc(u * 0.4, u * 0.8, u * radius, -Math.PI * 0.75, -Math.PI * 0.25, false)
                ctx.stroke()
            }
            ctx.beginPath()
            ctx.arc(u * 0.4, u * 0.8, u * 0.065, 0, 2 * Math.PI)
            ctx.fill()
            ctx.beginPath()
            ctx.moveTo(u * 0.9, u * 0.3)
            ctx.lineTo(u * 0.9, u * 0.62)
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(u * 0.9, u * 0.8, u * 0.055, 0, 2 * Math.PI)
            ctx.fill()
            break
        case "bubble.left.and.bubble.right.fill":
            bubble(ctx, u * 0.36, u * 0.1, u * 0.6, u * 0.42, false)
            ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            ctx.lineWidth = u * 0.1
            bubble(ctx, u * 0.04, u * 0.36, u * 0.6, u * 0.42, true)
            ctx.fill()
            ctx.stroke()
            ctx.globalCompositeOperation = "source-over"
            bubble(ctx, u * 0.04, u * 0.36, u * 0.6, u * 0.42, true)
            ctx.fill()
            break
        case "checkmark.shield.fill":
            ctx.beginPath()
            ctx.moveTo(u * 0.5, u * 0.04)
            ctx.lineTo(u * 0.88, u * 0.18)
            ctx.bezierCurveTo(u * 0.88, u * 0.6, u * 0.74, u * 0.84, u * 0.5, u * 0.96)
            ctx.bezierCurveTo(u * 0.26, u * 0.84, u * 0.12, u * 0.6, u * 0.12, u * 0.18)
            ctx.closePath()
            ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            ctx.lineWidth = u * 0.09
            ctx.beginPath()
            ctx.moveTo(u * 0.32, u * 0.5)
            ctx.lineTo(u * 0.45, u * 0.63)
            ctx.lineTo(u * 0.68, u * 0.36)
            ctx.stroke()
            ctx.globalCompositeOperation = "source-over"
            break
        }
    }
}
